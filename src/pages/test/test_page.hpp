#pragma once

#include "core_lib/common/file_object.hpp"
#include "core_lib/common/json.hpp"
#include "core_lib/qt/async.hpp"
#include "manager/widget/request.hpp"

#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace brackwood {

class App;
class GuiApp;

/// Another thread's question for the text of a drop-down. A plugin asks with a dictionary of its own, which `fill`
/// writes the answer into under its key, "version" or "type".
struct SelectionRequest : SignalTransferItem<QString> {
    std::function<void(const char* key, const QString& text)> fill;

    void answer_as(const char* key, const QString& text)
    {
        if (fill)
            fill(key, text);
        answer(text);
    }
};

/// The way to the test page's widgets from any thread.
class TestPageSignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void clean_ver_types_dropdown();
    void clean_vers_dropdown();
    void update_vers_dropdown(const brackwood::Json& versions);
    void update_types_dropdown(const QStringList& types);
    void get_selected_ver(const std::shared_ptr<brackwood::SelectionRequest>& request);
    void get_selected_type(const std::shared_ptr<brackwood::SelectionRequest>& request);
    void clean_output();
    void set_output(const QString& text);
};

/// The page of debug mode, on which a developer runs each step of a launch by hand and reads what it prints.
class TestPage : public QWidget {
    Q_OBJECT

public:
    explicit TestPage(GuiApp& app, QWidget* parent = nullptr);

    // Each runs one of `test_steps` for the selected version, and keeps its button disabled meanwhile.
    void run_test();
    void run_download_client();
    void run_download_libraries();
    void download_assets();
    void parse_argument();
    void launch_game();

    void load_all_types();
    void load_all_version();
    void update_type_dropdown(QStringList types);
    void update_version_dropdown(const Json& versions);

    void get_selected_ver(const std::shared_ptr<SelectionRequest>& context) const;
    void get_selected_type(const std::shared_ptr<SelectionRequest>& context) const;

    /// On any thread. Absent, after an error box, when none is selected.
    std::optional<std::string> get_selected_version();
    /// On any thread. Throws `VersionNotSelectedException` when none is selected.
    std::string require_selected_version();

    /// Blocks for the player's answer, so it belongs on a worker.
    std::pair<bool, std::vector<FileObject>> redownload_files(const std::vector<FileObject>& files);

    /// A percentage as a bar of text.
    static QString get_progress(double value);

    GuiApp& app() const { return app_; }

    QPushButton* const button;   ///< Fetch Version Data
    QPushButton* const button_2; ///< Download client
    QPushButton* const button_3; ///< Download libraries
    QPushButton* const button_4; ///< Refresh versions
    QPushButton* const button_5; ///< Download assets
    QPushButton* const button_6; ///< Parse Arguments
    QPushButton* const button_7; ///< Launch Game
    QComboBox* const ver_dropdown;
    QComboBox* const ver_type_dropdown;
    QPlainTextEdit* const output;
    QVBoxLayout* const right_layout;
    TestPageSignals* const page_signals;

private:
    struct Action;
    static const std::array<Action, 7> ACTIONS;

    using Step = std::function<void(App& app, const std::string& ver)>;

    void build_layout();
    void connect_signals();
    void retranslate_ui();
    void start_step(QPushButton* step_button, Step step);

    GuiApp& app_;
    LatestLoad types_load_{this};
    LatestLoad versions_load_{this};
};

} // namespace brackwood
