#include "pages/create_profile/ask_profile_info_dialog.hpp"

#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/app.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>

namespace brackwood {

AskProfileInfoDialog::AskProfileInfoDialog(const App& app, const QString& title, const QString& default_profile_name,
                                           QWidget* parent)
    : QDialog(parent), profile_name_label(plain_label(app.tr_text("Profile name:"))),
      profile_name_input(new QLineEdit(default_profile_name)),
      use_profile_isolation(new QCheckBox(app.tr_text("Use profile isolation")))
{
    setWindowTitle(title);
    profile_name_input->setMinimumWidth(300);
    profile_name_input->selectAll();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(app.tr_text("OK"));
    set_style_property(ok, "primary", true);
    buttons->button(QDialogButtonBox::Cancel)->setText(app.tr_text("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const auto follow_name = [ok](const QString& name) { ok->setEnabled(!name.trimmed().isEmpty()); };
    follow_name(default_profile_name);
    connect(profile_name_input, &QLineEdit::textChanged, ok, follow_name);

    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, metrics::SPACE_L, metrics::SPACE_S);
    layout->addWidget(profile_name_label);
    layout->addWidget(profile_name_input);
    layout->addWidget(use_profile_isolation);
    layout->addSpacing(metrics::SPACE_S);
    layout->addWidget(buttons);
}

} // namespace brackwood
