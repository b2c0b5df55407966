// The bindings' machinery, on a small module of its own.

#include "core_lib/common/date_time.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/http.hpp"
#include "core_lib/common/process.hpp"
#include "core_lib/game/authentication.hpp"
#include "python/bridge/module.hpp"
#include "support/python_session.hpp"

#include <QLabel>

#include <map>
#include <ranges>
#include <thread>

namespace brackwood::python {
namespace {

// The defaults here differ on purpose from those of the Python signature. Leaving out times gives
// the signature's 2, so greet("a") is "aa", while passing None leaves the field as it is here, so
// greet(times=None, name="é", decorate=str.upper) gives a single "É".
struct GreetOptions {
    int times = 1;
    std::function<std::string(const std::string&)> decorate;
};

// Registered below as a record that can be changed. Just the name has to be given; token and notes
// fall back to the initial values written here.
struct Player {
    std::string name;
    std::string token = "none";
    std::vector<std::string> notes;
};

// Registered under another name, "Frozen", and with the default record options, under which
// assigning to count from Python raises AttributeError.
struct Counter {
    int count = 0;
};

std::string greet(const std::string& name, const GreetOptions& options)
{
    std::string text;
    // With times at zero or below the loop is skipped and the result is empty. An empty
    // std::function stands for decorate=None, so it has to be tested before the call; calling it
    // would throw std::bad_function_call.
    for (int time = 0; time < options.times; ++time)
        text += options.decorate ? options.decorate(name) : name;
    return text;
}

// Edits the caller's document and returns a reference to it and a pointer into it, not copies.
// That lets the binding answer with the very Python objects that were passed in, which the test on
// edits in place checks by identity.
std::tuple<Json&, const Json*> replace_first(Json& document, const Json& item)
{
    // The items must hold at least one element for erase(0). [first, second] becomes [second,
    // item], so the surviving element moves from index 1 to 0 and must keep its identity on the
    // Python side. The "kept" member is looked up after "stale" is erased, so the pointer is never
    // one taken before the document changed.
    auto& items = document["items"];
    items.erase(0);
    items.push_back(item);
    document.erase("stale");
    return {document, find_member(document, "kept")};
}

// Shows which native type a Python callback's exception arrives as. A launcher download error
// gives "503|The mirror is down.", an HTTP error gives "status 410", or "status 0" when it carries
// no status, and an action that returns normally gives an empty string. Other exceptions pass
// through to the caller.
std::string catch_download_failure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DownloadException& error) {
        return fmt::format("{}|{}", error.what(), error.user_message());
    } catch (const HttpError& error) {
        return fmt::format("status {}", error.status.value_or(0));
    }
    return {};
}

/// One of each native error that may cross, by its class.
const std::map<std::string, std::function<void()>>& native_errors()
{
    // Built once and handed out by reference. The keys are what throw_native takes and
    // native_names lists, and a test compares them with the exception classes found in Python, so
    // a class added on one side has to be added on the other. The "std::exception" entry throws
    // std::bad_alloc to stand for an error with no closer match, and the macro adds one entry for
    // each plain launcher exception, using the class name as key.
    static const std::map<std::string, std::function<void()>> errors{
        {"std::exception", [] { throw std::bad_alloc(); }},
        {"std::logic_error", [] { throw std::logic_error("x"); }},
        {"std::invalid_argument", [] { throw std::invalid_argument("x"); }},
        {"ValueError", [] { throw ValueError("x"); }},
        {"TypeError", [] { throw TypeError("x"); }},
        {"std::out_of_range", [] { throw std::out_of_range("x"); }},
        {"KeyError", [] { throw KeyError("x"); }},
        {"HttpError", [] { throw HttpError(HttpError::Kind::Timeout, "x"); }},
        {"FileError", [] { throw FileError(std::errc::no_such_file_or_directory, "x"); }},
        {"filesystem_error",
         [] { throw fs::filesystem_error("x", std::make_error_code(std::errc::permission_denied)); }},
        {"ProcessTimeout", [] { throw ProcessTimeout("x"); }},
        {"LoginTimeout", [] { throw LoginTimeout("x"); }},
        {"Cancelled", [] { throw Cancelled(); }},
        {"LoginCancelled", [] { throw LoginCancelled(); }},
        {"HashMismatchException", [] { throw HashMismatchException("sha1", "a", "b", "/f"); }},
        {"LauncherException", [] { throw LauncherException("x"); }},
        {"LauncherHTTPException", [] { throw LauncherHTTPException("x", 500); }},
        {"AuthenticationSessionException", [] { throw AuthenticationSessionException("x", 401); }},
        {"ConfigValidationError", [] { throw ConfigValidationError({}); }},
        {"LoaderUnsupportedSpecificVersion", [] { throw LoaderUnsupportedSpecificVersion("fabric", "1.7"); }},
#define BRACKWOOD_THROWER(Name, Base, ...) {#Name, [] { throw Name("x"); }},
        BRACKWOOD_PLAIN_EXCEPTIONS(BRACKWOOD_THROWER)
#undef BRACKWOOD_THROWER
    };
    return errors;
}

/// The class that native code caught, seen through the wrapper of an error that Python raised.
std::string caught_natively(const std::function<void()>& action)
{
    // The catch is by reference to the base class, so typeid sees the dynamic type of the thrown
    // object. Catching by value would slice it and report std::exception each time.
    try {
        action();
    } catch (const std::exception& error) {
        std::string name = typeid(error).name();
        py::detail::clean_type_id(name);
        // Strips the wrapper and keeps its template argument. For "Raised<brackwood::KeyError>",
        // open is 0 and the length 27, so the result is the 19 characters from index 7,
        // "brackwood::KeyError". The 8 taken off covers the seven characters of "Raised<" and the
        // closing bracket, which must be the last character of the name.
        if (const auto open = name.find("Raised<"); open != std::string::npos)
            name = name.substr(open + 7, name.size() - open - 8);
        return name;
    }
    return "nothing";
}

// Adds nothing to QLabel but a type of its own, so that the module has a native widget class to
// expose. The inherited constructors include the one that takes a parent, which the registration
// below relies on.
class Badge : public QLabel {
public:
    using QLabel::QLabel;
};

} // namespace

// Each signature string is Python syntax and decides names, defaults and keyword-only parameters,
// while the C++ callable decides the types. The two must agree in number and order of parameters.
BRACKWOOD_MODULE("sample.tools")
{
    module.constant("USUAL_TIMES", 2);
    // Folds the two trailing parameters of greet into one GreetOptions argument, which is why the
    // C++ function takes two parameters where the Python one shows three.
    module.options(BRACKWOOD_FIELDS(GreetOptions, times, decorate));
    module.def("greet(name, times=USUAL_TIMES, *, decorate=None)", &greet);
    module.def("replace_first(document, item)", &replace_first);
    // Makes a JSON array of zeros of the wanted length. The array itself counts as a value too, so
    // numbers(999_999) is the largest that stays within the limit of 1,000,000.
    module.def("numbers(count)", [](std::size_t count) { return Json(std::vector<int>(count)); });
    // The path and the size are changed on the way through, so a test can tell a converted value
    // from an argument that was merely passed back.
    module.def("echo(path, data, time, size, pair)",
               [](const fs::path& path, const Bytes& data, DateTime time, QSize size, std::pair<int, bool> pair) {
                   return std::tuple(path / "x", data, time, size * 2, pair);
               });
    module.def("patience(timeout)", [](std::chrono::milliseconds timeout) { return timeout; });
    // The temporary std::jthread is destroyed at the end of the statement, and its destructor
    // joins. The call therefore returns after the action has finished, and it would hang if the
    // calling thread kept the interpreter lock while it waited.
    module.def("on_other_thread(action)", [](const std::function<void()>& action) { std::jthread{action}; });
    module.def("call(action)", [](const std::function<void()>& action) { action(); });
    module.def("catch_download_failure(action)", &catch_download_failure);
    module.def("read(path)", [](const fs::path& path) { return read_file(path); });
    module.def("refuse_session()", [] { throw AuthenticationSessionException("expired", 401); });
    module.def("fail_request()", [] { throw HttpError(HttpError::Kind::Status, "gone", 410); });
    // An unknown name makes at() throw std::out_of_range before anything is called; the trailing
    // parentheses then run the thrower that was found.
    module.def("throw_native(name)", [](const std::string& name) { native_errors().at(name)(); });
    // The view of keys is copied into a vector of strings, a type that converts to a Python list.
    // The names come in the sorted order of std::map.
    module.def("native_names()", [] {
        const auto names = std::views::keys(native_errors());
        return std::vector<std::string>(names.begin(), names.end());
    });
    module.def("caught_natively(action)", &caught_natively);

    module.record("Frozen", BRACKWOOD_FIELDS(Counter, count));
    // required = 1 makes the first field, name, mandatory, frozen = false allows changes, and
    // secret keeps token out of the repr.
    module
        .record("Player", BRACKWOOD_FIELDS(Player, name, token, notes),
                {.required = 1, .frozen = false, .secret = {"token"}})
        .def("note(self, text)", [](Player& player, const std::string& text) -> Player& {
            // Returning the same reference lets Python get the object it called the method on, so
            // player.note("hello") is player.
            player.notes.push_back(text);
            return player;
        });
    // construct<Badge, QWidget*> passes the Python parent to the inherited QLabel constructor, and
    // parent=None gives a widget without a parent.
    module.type<Badge>("Badge")
        .init("(self, parent=None)", construct<Badge, QWidget*>)
        .def("shout(self)", [](const Badge& badge) { return badge.text().toUpper(); });
}

class Bridge : public PythonTest {
protected:
    // Brings the module's names into the session's namespace before each test. The exception
    // classes stay behind the name errors, so that they can't hide a name of sample.tools or a
    // builtin.
    void SetUp() override { python.run("from sample.tools import *\nimport core_lib.common.exception as errors"); }
};

TEST_F(Bridge, FunctionsHavePythonSignaturesAndRefuseWrongTypes)
{
    // The constant named in the signature shows up as its value, 2. Passing len as decorate is
    // accepted at first, since it is callable, and fails when its int result has to become a
    // string. 2**40 is a good Python int but does not fit a C++ int, so it is a ValueError and not
    // a TypeError.
    python.run(R"py(
        import inspect
        equal(str(inspect.signature(greet)), "(name, times=2, *, decorate=None)")
        equal(greet("a"), "aa")
        equal(greet(times=None, name="é", decorate=str.upper), "É")
        with raises(TypeError, "expected a str, not int"): greet(1)
        with raises(TypeError, "expected a callable"): greet("a", decorate=1)
        with raises(TypeError, "expected a str"): greet("a", decorate=len)
        with raises(ValueError, "out of range"): greet("a", 2**40)
    )py");
}

TEST_F(Bridge, ADurationIsOneThatAClockCanAdd)
{
    // Seconds come in as floats and leave as whole milliseconds, so 0.0015 returns as 0.002.
    // Anything beyond a century either way, infinity included, is clamped to it: 3,155,760,000
    // seconds, or about 3.16e18 nanoseconds, which still fits the 9.22e18 of a signed 64-bit
    // count. NaN has no place to be clamped to and is refused.
    python.run(R"py(
        century = 100 * 365.25 * 24 * 3600
        for given, taken in ((0.0015, 0.002), (float("inf"), century), (1e300, century), (-1e300, -century)):
            equal(patience(given), taken)
        with raises(ValueError, "nan"): patience(float("nan"))
    )py");
}

TEST_F(Bridge, ValuesSurviveTheRoundTrip)
{
    // The bytes hold a NUL and 0xff, which would be lost or refused if they were treated as text.
    // One time is aware and has microseconds, the other is naive, and each has to come back as it
    // was. A str is accepted as a path but returns as a Path, and a list of two will do for a
    // pair.
    python.run(R"py(
        from datetime import datetime, timezone
        from PyQt6.QtCore import QSize
        for path, time in (("a/b", datetime(2026, 1, 2, 3, 4, 5, 6, timezone.utc)), (Path("a/b"), datetime(1999, 1, 1))):
            equal(echo(path, b"\0\xff", time, QSize(1, 2), [3, 1]), (Path("a/b/x"), b"\0\xff", time, QSize(2, 4), (3, True)))
    )py");
}

TEST_F(Bridge, AnEditInPlaceShowsInThePluginsOwnObjects)
{
    // Identity matters here as much as equality: a plugin that holds items or kept must see the
    // edit through its own references. 2**63 is one more than a signed 64-bit integer can hold,
    // and the tuple must not turn into a list just because it was read as JSON. A document that
    // contains itself ends in RecursionError instead of looping.
    python.run(R"py(
        first, second, new, kept = {"n": 1}, {"n": 2}, {"n": 3}, {"big": 2**63, "pair": (1, 2)}
        items = [first, second]
        document = {"stale": 0, "items": items, "kept": kept}
        same, part = replace_first(document, new)
        assert same is document and part is kept and document["items"] is items
        assert items[0] is second and items[1] is new
        equal(document, {"items": [{"n": 2}, {"n": 3}], "kept": {"big": 2**63, "pair": (1, 2)}})

        document["self"] = document
        with raises(RecursionError): replace_first(document, new)
        with raises(TypeError, "a JSON value"): replace_first({"items": [object()]}, new)
    )py");
}

TEST_F(Bridge, ADocumentDeeperThanTheReadersTakeIsRefusedHoweverHighPythonsOwnLimit)
{
    // nested(n) has n levels, and the enclosing document adds one, so 199 makes exactly the
    // permitted 200 and 200 makes 201. Python's recursion limit is raised first to show that the
    // refusal comes from the bridge's own count, and finally restores it because the setting
    // outlives the script.
    python.run(R"py(
        import sys
        def nested(levels):
            document = {}
            for _ in range(levels - 1):
                document = {"a": document}
            return document

        kept = {"n": 1}
        same, part = replace_first({"items": [0], "kept": nested(199)}, kept)
        equal(part, nested(199))
        limit = sys.getrecursionlimit()
        sys.setrecursionlimit(10**7)
        try:
            for levels in (200, 1_000_000):
                with raises(RecursionError, "deeper than 200 levels"):
                    replace_first({"items": [0], "kept": nested(levels)}, kept)
        finally:
            sys.setrecursionlimit(limit)
    )py");
}

TEST_F(Bridge, ADocumentOfMoreValuesThanTheReadersTakeIsRefusedEitherWay)
{
    // The list of a million zeros is over the limit once its containers are counted. The dict has
    // just 500,000 values, so it is refused because its keys are counted as well.
    python.run(R"py(
        equal(len(numbers(999_999)), 999_999)
        with raises(ValueError, "more than 1000000 values"): numbers(1_000_000)
        kept = {"n": 1}
        for wide in ([0] * 1_000_000, {str(key): [] for key in range(500_000)}):
            with raises(ValueError, "more than 1000000 values"): replace_first({"items": [0], "kept": wide}, kept)
    )py");
}

TEST_F(Bridge, ACallbackRunsOnAnotherThreadWhileTheCallerWaits)
{
    // The assertion can follow at once because the native call joins its thread. The identifiers
    // can't be equal by reuse, as the calling thread is still alive while the other one runs.
    python.run(R"py(
        import threading
        threads = []
        on_other_thread(lambda: threads.append(threading.get_ident()))
        assert threads and threads != [threading.get_ident()]
    )py");
}

TEST_F(Bridge, ExceptionsCrossInBothDirections)
{
    // The session error is caught through its base class, yet its exact type and its status must
    // be kept. A class attribute such as Mirror.user_message has to reach native code too. In the
    // last loop the exception goes through a native frame and must come out as the same object,
    // even SystemExit, which does not derive from Exception. The helper throw exists because a
    // lambda can't hold a raise statement.
    python.run(R"py(
        with raises(errors.LauncherHTTPException) as caught: refuse_session()
        equal((type(caught.value), str(caught.value), caught.value.status_code, caught.value.user_message),
              (errors.AuthenticationSessionException, "expired", 401, "Authentication failed. Session may expire."))
        with raises(FileNotFoundError, "nowhere"): read(tmp / "nowhere")

        class Mirror(errors.DownloadException):
            user_message = "The mirror is down."
        def throw(error): raise error
        equal(catch_download_failure(lambda: throw(Mirror("503"))), "503|The mirror is down.")
        equal(catch_download_failure(fail_request), "status 410")
        for error in (Mirror(), SystemExit(3), ZeroDivisionError()):
            with raises(type(error)) as caught: call(lambda: throw(error))
            assert caught.value is error
    )py");
}

TEST_F(Bridge, EveryNativeErrorHasItsPythonClassAndBack)
{
    // The first half goes from native to Python and the second from Python to native. The pairs
    // are not symmetric: IndexError and KeyError both arrive as LookupError, and TimeoutError
    // arrives as FileError because it is an OSError. Kinds whose constructors need arguments get
    // them in the loop, and ConfigValidationError is left for the end because it needs a dict.
    python.run(R"py(
        import inspect
        from _brackwood.exceptions import Cancelled, MissingKeyError
        launcher = {name: kind for name, kind in vars(errors).items() if inspect.isclass(kind) and issubclass(kind, Exception)}
        general = {
            "std::exception": RuntimeError, "std::logic_error": RuntimeError, "std::invalid_argument": ValueError,
            "ValueError": ValueError, "TypeError": TypeError, "std::out_of_range": LookupError, "KeyError": MissingKeyError,
            "HttpError": OSError, "FileError": FileNotFoundError, "filesystem_error": PermissionError,
            "ProcessTimeout": TimeoutError, "LoginTimeout": TimeoutError, "Cancelled": Cancelled, "LoginCancelled": Cancelled,
        }
        equal(set(native_names()), set(general) | set(launcher))
        for name in native_names():
            with raises(Exception) as caught: throw_native(name)
            equal((name, type(caught.value)), (name, general.get(name) or launcher[name]))

        def throw(kind, *args): raise kind(*args)
        for kind, native in [
            (RuntimeError, "std::runtime_error"), (ZeroDivisionError, "std::runtime_error"), (ValueError, "brackwood::ValueError"),
            (TypeError, "brackwood::TypeError"), (IndexError, "brackwood::LookupError"), (KeyError, "brackwood::LookupError"),
            (MissingKeyError, "brackwood::KeyError"), (OSError, "brackwood::FileError"), (TimeoutError, "brackwood::FileError"),
            (Cancelled, "brackwood::Cancelled"), (SystemExit, "std::runtime_error"),
        ] + [(kind, "brackwood::" + name) for name, kind in launcher.items() if name != "ConfigValidationError"]:
            args = ("sha1", "a", "b", "/f") if kind is errors.HashMismatchException else ("fabric", "1.7") if kind is errors.LoaderUnsupportedSpecificVersion else ()
            equal((kind, caught_natively(lambda: throw(kind, *args))), (kind, native))
        equal(caught_natively(lambda: throw(errors.ConfigValidationError, {})), "brackwood::ConfigValidationError")
    )py");
}

TEST_F(Bridge, ExceptionClassesBuildTheirMessages)
{
    // An empty message falls back to the user message, and if that is empty too, to the default
    // text of the class. The user message falls back just when it is not given, so an explicit ""
    // stays "". HashMismatchException stands outside the LauncherException family and has no user
    // message.
    python.run(R"py(
        for error, message, user_message in [
            (errors.DownloadException(), "Some files failed to download.", "Some files failed to download."),
            (errors.DownloadException(user_message="u"), "u", "u"),
            (errors.DownloadException("", user_message=""), "Some files failed to download.", ""),
            (errors.ConfigValidationError({"a": "x", "b": "y"}), "Invalid settings configuration:\n[a]\nx\n[b]\ny",
             "Settings section could not be validated."),
            (errors.LoaderUnsupportedSpecificVersion("fabric", "1.7"), "fabric does not support Minecraft 1.7.",
             "Loader does not support specific version."),
        ]:
            equal((str(error), error.user_message), (message, user_message))
        mismatch = errors.HashMismatchException("sha1", "got", "wanted", Path("/a/b"))
        equal(mismatch.message, "File /a/b hash mismatch. Expected hash wanted. Got hash got (sha1)")
        assert not isinstance(mismatch, errors.LauncherException) and not hasattr(mismatch, "user_message")
    )py");
}

TEST_F(Bridge, RecordsAreDataclasses)
{
    // notes is fetched before the native push_back and must still be the record's list afterwards,
    // now with the new entry. The token is missing from the repr although it was set.
    python.run(R"py(
        player = Player("Alex", token="secret")
        notes = player.notes
        assert player.note("hello") is player and player.notes is notes
        equal(repr(player), "Player(name='Alex', notes=['hello'])")
        equal(Player("Alex"), Player("Alex", "none", []))
        with raises(TypeError, "name"): Player()
        with raises(AttributeError): Frozen(1).count = 2
    )py");
}

TEST_F(Bridge, ANativeWidgetIsARealWidgetThatKnowsWhenItHasGone)
{
    // The wrapper checks its thread and whether the widget still exists before it runs native
    // code. The worker has to catch the error itself, inside the callback, and store its text for
    // the main thread. Deleting the parent deletes the child widget under Qt's ownership rules
    // while the Python object badge lives on, so the later call must raise instead of touching
    // freed memory.
    python.run(R"py(
        from PyQt6 import sip
        from PyQt6.QtWidgets import QLabel, QWidget
        class Mine(Badge):
            def __init__(self, text, parent):
                super().__init__(parent)
                self.setText(text)
        parent = QWidget()
        badge = Mine("hi", parent)
        assert isinstance(badge, QLabel) and parent.findChild(QLabel) is badge
        equal(badge.shout(), "HI")

        failures = []
        def from_worker():
            try: badge.shout()
            except RuntimeError as error: failures.append(str(error))
        on_other_thread(from_worker)
        equal(failures, ["Plugin GUI APIs must be called on the GUI thread."])

        sip.delete(parent)
        with raises(RuntimeError, "deleted"): badge.shout()
    )py");
}

TEST_F(Bridge, EveryModuleImportsAndLogsReachTheCapture)
{
    // The recorder has to exist before the script runs so that it sees the warning. The script
    // takes the module names from the first import finder that has a _names attribute, which means
    // a newly registered module is covered without a change here.
    const LogRecorder log;
    python.run(R"py(
        import importlib, sys
        for name in sorted(next(finder._names for finder in sys.meta_path if hasattr(finder, "_names"))):
            importlib.import_module(name)
        context.logger.warning("%d of %s", 1, "two")
    )py");
    EXPECT_THAT(log.text(), HasSubstr(":Launcher.Main.plugins.test.session:WARNING: 1 of two"));
}

} // namespace brackwood::python
