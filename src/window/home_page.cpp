#include "window/home_page.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "pages/gui_app.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace brackwood {
namespace {

constexpr QSize PICTURE_SIZE(300, 300);

QLabel* centred_label(const char* object_name, QWidget* parent)
{
    auto* label = plain_label({}, parent);
    label->setObjectName(object_name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

HomePage::HomePage(GuiApp& app, QWidget* parent)
    : QWidget(parent), icon_label(centred_label("icon_label", this)), dev_info_box(centred_label("dev_info_box", this)),
      dev_info_2(centred_label("dev_info_message", this)), version_label(centred_label("version_label", this)),
      repo_url_label(centred_label("repo_url_label", this)), app_(app)
{
    set_text_role(dev_info_box, TextRole::Title);
    set_text_role(version_label, TextRole::Muted);
    dev_info_2->setWordWrap(true);
    repo_url_label->setTextFormat(Qt::RichText);
    repo_url_label->setOpenExternalLinks(true);
    show_picture();

    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, metrics::SPACE_L, metrics::SPACE_S);
    layout->addStretch();
    for (auto* label : {icon_label, dev_info_box, dev_info_2, version_label, repo_url_label})
        layout->addWidget(label);
    layout->addStretch();
}

void HomePage::retranslate_ui()
{
    dev_info_box->setText(app_.tr_text("Still digging!"));
    dev_info_2->setText(app_.tr_text(
        "If you find an issue, you can report it in the main repository. Suggestions are always welcome!"));
    version_label->setText(app_.tr_text("Current version: {version}", {{"version", App::launcher_version()}}));
    show_link();
}

void HomePage::changeEvent(QEvent* event)
{
    // A link keeps the colour that the palette had when its text was set.
    if (event->type() == QEvent::StyleChange)
        show_link();
    QWidget::changeEvent(event);
}

void HomePage::show_picture()
{
    const auto path = app_.resources_dir() / "pictures" / "in_progress.png";
    if (!path_exists(path)) {
        icon_label->setText(app_.tr_text("Ouch. The icon is missing."));
        return;
    }
    if (const QPixmap picture(to_qt(path)); !picture.isNull()) {
        auto scaled =
            picture.scaled(PICTURE_SIZE * devicePixelRatio(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(devicePixelRatio());
        icon_label->setPixmap(scaled);
    }
}

void HomePage::show_link()
{
    repo_url_label->clear();
    repo_url_label->setText(QString("<a href=\"%1\">%2</a>").arg(MAIN_REPO_URL, app_.tr_text("Main repo")));
}

} // namespace brackwood
