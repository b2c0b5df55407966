#include "pages/test/test_page.hpp"

#include "core_lib/game/version_list.hpp"
#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/game/player.hpp"
#include "pages/gui_app.hpp"
#include "pages/test/steps.hpp"

#include <QBoxLayout>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace brackwood {

namespace {

/// A list that the manifest cannot give stays empty, and the page says nothing: the reason goes to the log.
template <class List>
List listed_or(List empty, const char* what, const std::function<List()>& list)
{
    const auto warn = [what](const std::exception& error) {
        App::logger.warning("Unable to list the {} of the version manifest: {}", what, error.what());
    };
    try {
        return list();
    } catch (const LauncherException& error) { // No versions, or none of the type.
        warn(error);
    } catch (const TypeError& error) { // Versions that are no list of objects.
        warn(error);
    }
    return empty;
}

QStringList load_types(App& app)
{
    const auto root = app.game_manager().manifest().get_cached_version_manifest();
    if (!root)
        return {};
    return listed_or<QStringList>({}, "version types", [&] {
        QStringList types;
        for (const auto& type : texts_of(get_available_version_types(*root)))
            types.append(to_qt(type));
        return types;
    });
}

Json load_versions(App& app, const std::string& type)
{
    const auto root = app.game_manager().manifest().get_cached_version_manifest();
    if (!root)
        return Json::array();
    return listed_or<Json>(Json::array(), "versions", [&] {
        Json versions = Json::array();
        for (const Json* version : get_all_versions(*root, {.specified_type = type}))
            versions.push_back(*version);
        return versions;
    });
}

void append_items(QComboBox* dropdown, const QStringList& items)
{
    dropdown->addItems(items);
    if (dropdown->currentText().isEmpty())
        dropdown->setCurrentIndex(0);
}

} // namespace

struct TestPage::Action {
    QPushButton* const TestPage::*button;
    const char* text;
    void (TestPage::*run)();
};

const std::array<TestPage::Action, 7> TestPage::ACTIONS{{
    {&TestPage::button, tr_key("Fetch Version Data"), &TestPage::run_test},
    {&TestPage::button_2, tr_key("Download client"), &TestPage::run_download_client},
    {&TestPage::button_3, tr_key("Download libraries"), &TestPage::run_download_libraries},
    {&TestPage::button_4, tr_key("Refresh versions"), &TestPage::load_all_version},
    {&TestPage::button_5, tr_key("Download assets"), &TestPage::download_assets},
    {&TestPage::button_6, tr_key("Parse Arguments"), &TestPage::parse_argument},
    {&TestPage::button_7, tr_key("Launch Game"), &TestPage::launch_game},
}};

TestPage::TestPage(GuiApp& app, QWidget* parent)
    : QWidget(parent), button(new QPushButton), button_2(new QPushButton), button_3(new QPushButton),
      button_4(new QPushButton), button_5(new QPushButton), button_6(new QPushButton), button_7(primary_button()),
      ver_dropdown(new QComboBox), ver_type_dropdown(new QComboBox), output(new QPlainTextEdit),
      right_layout(new QVBoxLayout), page_signals(new TestPageSignals(this)), app_(app)
{
    resize(800, 600);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    build_layout();
    retranslate_ui();
    app_.apply_qss("test.qss", this);
    connect_signals();
    load_all_types();
}

void TestPage::build_layout()
{
    for (const auto& action : ACTIONS)
        (this->*action.button)->setObjectName("ActionButton");
    for (auto* dropdown : {ver_dropdown, ver_type_dropdown}) {
        dropdown->setObjectName("Dropdown");
        dropdown->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        dropdown->setMinimumContentsLength(14);
    }
    output->setReadOnly(true);

    right_layout->setObjectName("RightLayout");
    right_layout->setAlignment(Qt::AlignRight);
    right_layout->setContentsMargins(0, 10, 0, 0);
    right_layout->setSpacing(metrics::SPACE_S);
    for (auto* step_button : {button, button_2, button_3, button_5, button_6, button_7})
        right_layout->addWidget(step_button);
    right_layout->addStretch();
    right_layout->addWidget(ver_type_dropdown);
    right_layout->addWidget(ver_dropdown);
    right_layout->addWidget(button_4);

    auto* layout = new QHBoxLayout(this);
    set_spacing(layout, metrics::SPACE_L, metrics::SPACE_M);
    layout->addWidget(output, 1);
    layout->addLayout(right_layout);
}

void TestPage::connect_signals()
{
    for (const auto& action : ACTIONS)
        connect(this->*action.button, &QPushButton::clicked, this,
                [this, run = action.run] { guarded([&] { (this->*run)(); }); });
    connect(ver_type_dropdown, &QComboBox::currentTextChanged, this,
            [this] { guarded([this] { load_all_version(); }); });
    connect(&app_.i18n(), &TranslationManager::language_changed, this, &TestPage::retranslate_ui);
    connect(&downloads(app_), &DownloadSignal::log, output, &QPlainTextEdit::appendPlainText);

    connect(page_signals, &TestPageSignals::clean_ver_types_dropdown, ver_type_dropdown, &QComboBox::clear);
    connect(page_signals, &TestPageSignals::update_types_dropdown, this, &TestPage::update_type_dropdown);
    connect(page_signals, &TestPageSignals::clean_vers_dropdown, ver_dropdown, &QComboBox::clear);
    connect(page_signals, &TestPageSignals::update_vers_dropdown, this, &TestPage::update_version_dropdown);
    connect(page_signals, &TestPageSignals::get_selected_ver, this, &TestPage::get_selected_ver);
    connect(page_signals, &TestPageSignals::get_selected_type, this, &TestPage::get_selected_type);
    connect(page_signals, &TestPageSignals::clean_output, output, &QPlainTextEdit::clear);
    connect(page_signals, &TestPageSignals::set_output, output, &QPlainTextEdit::setPlainText);
}

void TestPage::retranslate_ui()
{
    for (const auto& action : ACTIONS)
        (this->*action.button)->setText(app_.tr_text(action.text));
}

void TestPage::run_test()
{
    start_step(button, [this, channel = GuiChannel(this)](App& app, const std::string& ver) {
        if (const auto text = test_steps::fetch_version_data(app, ver))
            channel.post([this, text] { Q_EMIT page_signals->set_output(*text); });
    });
}

void TestPage::run_download_client()
{
    start_step(button_2, test_steps::download_client);
}

void TestPage::run_download_libraries()
{
    start_step(button_3, test_steps::download_libraries);
}

void TestPage::download_assets()
{
    start_step(button_5, test_steps::download_assets);
}

void TestPage::parse_argument()
{
    start_step(button_6, test_steps::parse_argument);
}

void TestPage::launch_game()
{
    start_step(button_7, test_steps::launch_game);
}

void TestPage::start_step(QPushButton* step_button, Step step)
{
    Q_EMIT page_signals->clean_output();
    const auto ver = get_selected_version();
    if (!ver)
        return;

    step_button->setEnabled(false);
    run_async(
        this, "test-step", [&app = app_, step = std::move(step), ver] { step(app, *ver); },
        [step_button] { step_button->setEnabled(true); },
        [step_button](const std::exception_ptr& error) {
            step_button->setEnabled(true);
            App::logger.exception("A test step failed", error);
        });
}

void TestPage::load_all_types()
{
    Q_EMIT page_signals->clean_ver_types_dropdown();
    types_load_.start(
        "test-types", [&app = app_] { return load_types(app); },
        [this](const QStringList& types) { Q_EMIT page_signals->update_types_dropdown(types); });
    test_steps::print(app_, "Loading all types...");
}

void TestPage::load_all_version()
{
    Q_EMIT page_signals->clean_vers_dropdown();
    versions_load_.start(
        "test-versions",
        [&app = app_, type = to_std(ver_type_dropdown->currentText())] { return load_versions(app, type); },
        [this](const Json& versions) { Q_EMIT page_signals->update_vers_dropdown(versions); });
    test_steps::print(app_, "Loading all versions...");
}

void TestPage::update_type_dropdown(QStringList types)
{
    if (const auto release = types.indexOf("release"); release >= 0)
        types.move(release, 0);
    append_items(ver_type_dropdown, types);
}

void TestPage::update_version_dropdown(const Json& versions)
{
    QStringList ids;
    for (const Json& version : versions) {
        if (const auto id = text_at(version, "id"))
            ids.append(to_qt(*id));
    }
    append_items(ver_dropdown, ids);
}

void TestPage::get_selected_ver(const std::shared_ptr<SelectionRequest>& context) const
{
    context->answer_as("version", ver_dropdown->currentText());
}

void TestPage::get_selected_type(const std::shared_ptr<SelectionRequest>& context) const
{
    context->answer_as("type", ver_type_dropdown->currentText());
}

std::string TestPage::require_selected_version()
{
    // On the GUI thread the answer is there before the wait begins.
    const auto request = std::make_shared<SelectionRequest>();
    Q_EMIT page_signals->get_selected_ver(request);
    if (!request->wait())
        throw VersionNotSelectedException("Timed out while waiting for selected version from the UI thread.",
                                          "Unable to read selected version from the UI. Please try again.");
    const auto ver = request->result().value_or(QString());
    if (ver.isEmpty())
        throw VersionNotSelectedException();
    return to_std(ver);
}

std::optional<std::string> TestPage::get_selected_version()
{
    try {
        return require_selected_version();
    } catch (const VersionNotSelectedException& error) {
        show_error(app_, "Select a version before continuing.\nDetails: " + error.user_message());
        return {};
    }
}

std::pair<bool, std::vector<FileObject>> TestPage::redownload_files(const std::vector<FileObject>& files)
{
    return test_steps::redownload_files(app_, files);
}

QString TestPage::get_progress(double value)
{
    constexpr double WIDTH = 30;
    // Out of 0 to 100 the bar runs past its width, as the number does, but only so far: a value from a plugin or a
    // broken download can be any number, and a bar of that many characters would take all the memory there is.
    static constexpr double LONGEST = 10 * WIDTH;
    const auto count = [](double characters) {
        return std::isfinite(characters) ? static_cast<qsizetype>(std::clamp(characters, 0.0, LONGEST)) : 0;
    };
    const double filled = std::trunc(WIDTH * value / 100);
    const auto bar = QString("█").repeated(count(filled)) + QString("░").repeated(count(WIDTH - filled));
    return to_qt(fmt::format("[{}] {:.1f}%", bar, value));
}

} // namespace brackwood
