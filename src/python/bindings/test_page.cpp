/*
 * Opens a page to plugins: its widgets, its actions and its signals become members of Python
 * classes, and a plugin can pass either a real SelectionRequest or a plain dictionary where a
 * request is expected. The request class is bound first, and its loader is then replaced by one
 * that falls back to dictionaries. A dictionary is wrapped in a native request whose callback
 * writes the answer back and wakes the waiting plugin. Methods that may wait for the GUI thread
 * are bound through on_any_thread, the others directly.
 */
#include "pages/test/test_page.hpp"

#include "manager/game/game_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "python/bindings/widget_fields.hpp"

namespace brackwood::python {
namespace {

/// A plugin asks the page with a dictionary, as {"event": threading.Event()}, and finds the answer in it under its key
/// once the event is set.
std::shared_ptr<SelectionRequest> request_in_dictionary(py::handle context)
{
    // Refused here, while the argument is being loaded, so the plugin gets the type error from its
    // own call.
    if (!is_mapping(context))
        throw_wrong_type("a dict or a SelectionRequest", context);
    auto request = std::make_shared<SelectionRequest>();
    // The callback keeps the dictionary itself, not a copy, because the plugin looks for the
    // answer in the object it passed. It may run long after the call that loaded the request.
    request->fill = [context = Shared(context)](const char* key, const QString& text) {
        guarded([&] {
            with_python([&] {
                // The answer is stored before the event is set; in the other order a woken thread
                // could look for the key before it is there.
                context.get()[key] = to_python(text);
                // `get` gives None when there is no event, and None has no `set`. A plugin that
                // passes {} therefore still gets its answer under the key, but nothing is
                // signalled.
                const py::object event = context.get().attr("get")("event");
                if (py::hasattr(event, "set"))
                    event.attr("set")();
            });
        });
    };
    return request;
}

void bind_selection_request(Module& module)
{
    module.type<SelectionRequest>("SelectionRequest")
        .init("(self)", construct<SelectionRequest>)
        .def("wait(self, timeout=10)", &SelectionRequest::wait)
        .def("result(self)", &SelectionRequest::result);

    // This must come after the type is registered, since it takes over the loader that the
    // registration left in the binding.
    auto& binding = amend_binding(typeid(SelectionRequest));
    // The old loader is captured by value. A reference to binding.load would make the lambda call
    // itself without end once it is assigned. Real instances, subclasses included, keep the old
    // path.
    binding.load = [own = binding.load, type = binding.type](py::handle value) -> std::shared_ptr<void> {
        return py::isinstance(value, type) ? own(value) : request_in_dictionary(value);
    };
}

} // namespace

BRACKWOOD_MODULE("pages.test")
{
    using Page = TestPage;
    module.constant("MAX_DOWNLOAD_ATTEMPTS", MAX_DOWNLOAD_ATTEMPTS);
    bind_selection_request(module);
    // The three manager fields ignore the page they are read from and go through the running
    // application, so each read asks it afresh. All fields here have no setter, so a plugin cannot
    // assign to them.
    module.type<Page>("TestPage")
        .field("app", &Page::app)
        .field("widget_mgr", app_field(&App::widget_manager))
        .field("manifest_mgr", [](const Page&) { return &current_app().game_manager().manifest(); })
        .field("java_mgr", [](const Page&) { return &current_app().game_manager().java(); })
        .field("button", &Page::button)
        .field("button_2", &Page::button_2)
        .field("button_3", &Page::button_3)
        .field("button_4", &Page::button_4)
        .field("button_5", &Page::button_5)
        .field("button_6", &Page::button_6)
        .field("button_7", &Page::button_7)
        .field("ver_dropdown", &Page::ver_dropdown)
        .field("ver_type_dropdown", &Page::ver_type_dropdown)
        .field("output", &Page::output)
        .field("right_layout", &Page::right_layout)
        .field("signals", &Page::page_signals)
        .def("run_test(self)", &Page::run_test)
        .def("run_download_client(self)", &Page::run_download_client)
        .def("run_download_libraries(self)", &Page::run_download_libraries)
        .def("download_assets(self)", &Page::download_assets)
        .def("parse_argument(self)", &Page::parse_argument)
        .def("launch_game(self)", &Page::launch_game)
        .def("load_all_types(self)", &Page::load_all_types)
        .def("load_all_version(self)", &Page::load_all_version)
        .def("_get_selected_version_unsafe(self)", on_any_thread(&Page::require_selected_version))
        .def("get_selected_version(self)", on_any_thread(&Page::get_selected_version))
        .def("update_type_dropdown(self, types)", &Page::update_type_dropdown)
        .def("update_version_dropdown(self, versions)", &Page::update_version_dropdown)
        .def("get_selected_ver(self, context)", &Page::get_selected_ver)
        .def("get_selected_type(self, context)", &Page::get_selected_type)
        .def("redownload_files(self, files)", on_any_thread(&Page::redownload_files))
        .def_static("get_progress(value)", &Page::get_progress);
    // The class of the object that the page's `signals` field hands out.
    module.type<TestPageSignals>("TestPage.PageSignals")
        .signal("clean_ver_types_dropdown", &TestPageSignals::clean_ver_types_dropdown)
        .signal("clean_vers_dropdown", &TestPageSignals::clean_vers_dropdown)
        .signal("update_vers_dropdown", &TestPageSignals::update_vers_dropdown)
        .signal("update_types_dropdown", &TestPageSignals::update_types_dropdown)
        .signal("get_selected_ver", &TestPageSignals::get_selected_ver)
        .signal("get_selected_type", &TestPageSignals::get_selected_type)
        .signal("clean_output", &TestPageSignals::clean_output)
        .signal("set_output", &TestPageSignals::set_output);
}

} // namespace brackwood::python
