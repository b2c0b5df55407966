/*
 * Runs Python scripts against the launcher's common helpers, its logging, its translations and its
 * case folding, and checks that they behave as Python callers expect. The fixture first imports
 * the common and exception names into the session, and each test then runs a script there. Tests
 * that need a server or a log create a StandIn or a LogRecorder before the script, so that it is
 * in place when the launcher code runs. Some results are checked inside the script, while others
 * are read back in C++ afterwards, such as the log text or a translation patched from Python.
 */
#include "core_lib/common/case_folding.hpp"
#include "core_lib/common/qstring.hpp"
#include "support/python_session.hpp"
#include "support/sandbox.hpp"
#include "support/stand_in.hpp"

#include <random>

namespace brackwood {
namespace {

class CommonFromPython : public PythonTest {
protected:
    void SetUp() override
    {
        python.run("from core_lib.common.common import *\nfrom core_lib.common.exception import *");
    }
};

TEST_F(CommonFromPython, FileRecordsCheckTheirFiles)
{
    // A str path becomes a Path, and the extension is the last suffix alone, ".gz". verify("size",
    // 4) overrides the stored size of 3, and verify_sha1() is false because no SHA-1 was given.
    // Algorithm names are case-sensitive in verify. A copy is equal to its original and hashes
    // alike, so the set shrinks to one element, but moving the copy must leave the original's path
    // alone.
    python.run(R"py(
        import copy, hashlib
        (tmp / "a.tar.gz").write_bytes(b"abc")
        file = FileObject(str(tmp / "a.tar.gz"), md5=hashlib.md5(b"abc").hexdigest(), size=3)
        equal((file.path, file.extension, file.sha512), (tmp / "a.tar.gz", ".gz", hashlib.sha512(b"abc").hexdigest()))
        assert file.verify_md5() and file.verify("size") and not file.verify("size", 4) and not file.verify_sha1()
        with raises(Exception, "Unsupported algorithm: SHA1"): file.verify("SHA1")

        moved = copy.copy(file)
        assert {moved, file} == {file} and file != "a"
        moved.replace_path(tmp / "missing")
        assert file.exists and not moved.exists
        with raises(FileNotFoundError): moved.sha1
    )py");
}

TEST_F(CommonFromPython, DownloadsCallBackAndReturnThePluginsOwnRecords)
{
    StandIn services;
    // Serves a and b but not c, so the script's third file is the one that fails.
    for (const char* name : {"a", "b"})
        services.serve(std::string("https://files.example.org/") + name, name);
    // The label counts all three files, but there is one report for each of the two successes. The
    // reports must arrive on the thread that made the call. Successes are compared as a set of
    // identities, which leaves their order open. The second argument of download_file permits
    // overwriting, so False with the file already there raises FileExistsError.
    python.run(R"py(
        import threading
        files = [FileObject(tmp / name, "https://files.example.org/" + name) for name in "abc"]
        heard = []
        fails, successes = download_multiple_files(
            files, progress_callback=lambda label, percent: heard.append((label, threading.current_thread())))
        assert fails[0] is files[2] and {id(file) for file in successes} == {id(files[0]), id(files[1])}
        equal(heard, [("3 Files", threading.current_thread())] * 2)

        assert download_file(files[0], progress_callback="not callable") is files[0]
        with raises(FileExistsError): download_file(files[0], False)
        with raises(DownloadException, "division by zero"): download_file(files[0], True, lambda *_: 1 / 0)
        files[0].expected_sha1 = "wrong"
        with raises(HashMismatchException): download_file(files[0])
    )py");
}

TEST_F(CommonFromPython, AFreshDigestIsReadForAnyNameThatOpenSslOrPythonGives)
{
    // _calculate_hash reads the file each time and leaves the cache alone, while the properties
    // keep their first digest. After the change to "new", file.sha1 is therefore still the digest
    // of "old". After the cache is dropped, the md5 calculated from "new" must not be stored, or
    // file.md5 would miss "newer". shake_128 is refused because its digest has no fixed length.
    python.run(R"py(
        import hashlib
        (tmp / "a.jar").write_bytes(b"old")
        file = FileObject(tmp / "a.jar")
        for name in ["sha1", "sha256", "sha512", "md5", "sha224", "SHA384", "sha3_256", "sha512_256", "blake2b", "blake2s"]:
            equal(file._calculate_hash(name), hashlib.new(name, b"old").hexdigest())

        cached = file.sha1
        (tmp / "a.jar").write_bytes(b"new")
        equal((file._calculate_hash("sha1"), file.sha1), (hashlib.sha1(b"new").hexdigest(), cached))
        file.invalidate_hash_cache()
        file._calculate_hash("md5")
        (tmp / "a.jar").write_bytes(b"newer")
        equal(file.md5, hashlib.md5(b"newer").hexdigest())

        for name in ["nope", "shake_128", ""]:
            with raises(ValueError, f"Unsupported hash type: {name}"): file._calculate_hash(name)
        with raises(FileNotFoundError): FileObject(tmp / "missing")._calculate_hash("sha1")
    )py");
}

TEST_F(CommonFromPython, AFileWhoseCallbackFailsIsListedAsFailedAndAsDownloaded)
{
    StandIn services;
    for (const char* name : {"a", "b", "c"})
        services.serve(std::string("https://files.example.org/") + name, name);
    const LogRecorder log;
    // The second lambda refers to heard before the loop has made it; this works because the name
    // is looked up when the callback runs, and so finds the current round's list. A failing
    // callback puts its file in both lists, since the bytes did arrive. With broken, b makes no
    // report and two remain, and with never, all three files are listed as failed.
    python.run(R"py(
        def broken(path):
            if path.endswith("/b"): raise RuntimeError("the plugin broke")
        def never(*_):
            raise RuntimeError("no progress today")
        for download_callback, progress_callback, failed, reported in [
            (broken, None, "b", 0),
            (broken, lambda *report: heard.append(report), "b", 2),
            (None, never, "abc", 0),
        ]:
            files, heard = [FileObject(tmp / name, "https://files.example.org/" + name) for name in "abc"], []
            fails, successes = download_multiple_files(files, download_callback, 2, progress_callback)
            equal(sorted(file.path.name for file in fails), list(failed))
            assert sorted(map(id, successes)) == sorted(map(id, files)) and all(file in files for file in fails)
            assert any(failure is files[1] for failure in fails)
            equal(len(heard), reported)
    )py");
    const auto text = log.text();
    // The script's temporary folder is asked for through eval, because the logged path contains
    // it.
    EXPECT_THAT(text, HasSubstr("ERROR: Unable to download file " + (python.eval("str(tmp)").get<std::string>()) +
                                "/b: the plugin broke"));
    EXPECT_THAT(text, HasSubstr("/c: no progress today"));
    EXPECT_THAT(text, Not(HasSubstr("A callback failed")));
}

TEST_F(CommonFromPython, ProgressNamesTheFileBeingWrittenAndAnErrorThePlayersFile)
{
    StandIn services;
    // The fixed seed gives the same bytes on each run. Noise hardly compresses, so the archive
    // stays near 200,000 bytes, large enough for the download to report progress more than once,
    // as the script asserts.
    std::mt19937 noise(7);
    std::string member(200'000, '\0');
    std::ranges::generate(member, [&] { return static_cast<char>(noise()); });
    services.serve("https://files.example.org/1.20.1.jar", make_zip({{"a.class", member}}));
    // A safe download writes to a neighbour with an eight-character suffix and then replaces the
    // target, so the label is the neighbour's name; without it the target is written directly.
    // Either way the label must stay the same for the whole download. Putting a directory in the
    // target's place makes the replacing step fail, and the message has to name the target, not
    // the temporary file.
    python.run(R"py(
        import re
        target = tmp / "versions/1.20.1/1.20.1.jar"
        for safe_download in (True, False):
            heard = []
            download_file(FileObject(target, "https://files.example.org/1.20.1.jar"), verify_hash=False,
                          progress_callback=lambda label, percent: heard.append(label), safe_download=safe_download)
            assert len(heard) > 1 and len(set(heard)) == 1, heard
            if safe_download:
                assert re.fullmatch(r"1\.20\.1\.jar\.[a-z0-9]{8}", heard[0]), heard
            else:
                equal(heard[0], "1.20.1.jar")

        target.unlink()
        target.mkdir()
        with raises(DownloadException) as caught:
            download_file(FileObject(target, "https://files.example.org/1.20.1.jar"), verify_hash=False)
        equal(str(caught.value), f"Failed to replace {target}: Is a directory")
    )py");
}

TEST_F(CommonFromPython, HelpersTakePythonsOwnValues)
{
    const LogRecorder log;
    // The last argument of unzip drops the folders, so "x/kept" lands directly in tmp. outcomes is
    // popped from its end: the KeyError comes first, is covered by LookupError and uses up one
    // attempt, and the second returns the answer. By the next call the list is empty, and the
    // IndexError from pop is no OSError, so it passes through without a retry.
    python.run(R"py(
        import platform, zipfile
        with zipfile.ZipFile(tmp / "a.zip", "w") as archive:
            archive.writestr("x/kept", "1")
            archive.writestr("META-INF/skipped", "2")
        unzip(tmp / "a.zip", tmp, ["META-INF/"], True)
        assert is_valid_zipfile(tmp / "a.zip") and (tmp / "kept").exists() and not (tmp / "skipped").exists()

        equal(get_platform_info(), ("linux", platform.machine(), platform.release()))
        equal(len(generate_random_suffix()), 8)
        equal(bytes_to_data_url(b"a"), "data:image/png;base64,YQ==")
        with raises(TypeError, "image_data must be bytes"): bytes_to_data_url(bytearray(b"a"))

        answer = object()
        outcomes = [answer, KeyError("again")]
        def flaky():
            if isinstance(outcome := outcomes.pop(), Exception): raise outcome
            return outcome
        assert attempt(flaky, [OSError, LookupError], 2, context.logger) is answer
        with raises(IndexError): attempt(flaky, OSError)
    )py");
    // The quotes around again come from Python, where the text of a KeyError is the repr of its
    // key.
    EXPECT_THAT(log.text(), HasSubstr("ERROR: Attempt 1 failed: 'again'"));
}

TEST_F(CommonFromPython, AnEntryFunctionIsFoundOnlyAtTheTopAndNothingRuns)
{
    // The pair says whether the source could be parsed and whether the function is there. The
    // first source would exit if it were executed, so finding main proves that it was just parsed,
    // byte order mark included. Methods, nested functions, async functions and definitions under
    // an if do not count, and case matters. A missing file gives two False values, but undecodable
    // text or a directory raises.
    python.run(R"py(
        from core_lib.common.python import is_function_in_file
        entry = tmp / "entry.py"
        for source, found in [
            ("\ufeffraise SystemExit\n@undefined\ndef main(): pass", (True, True)),
            ("class A:\n    def main(self): pass\ndef outer():\n    def main(): pass", (True, False)),
            ("def Main(): pass\nasync def main(): pass\nif True:\n    def main(): pass", (True, False)),
            ("", (True, False)),
            ("def main(:", (False, False)),
        ]:
            entry.write_text(source, encoding="utf-8")
            equal(is_function_in_file(entry, "main"), found)
        equal(is_function_in_file(str(tmp / "missing.py"), "main"), (False, False))
        entry.write_bytes(b"# \xe9\ndef main(): pass")
        with raises(UnicodeDecodeError): is_function_in_file(entry, "main")
        with raises(IsADirectoryError): is_function_in_file(tmp, "main")
    )py");
}

TEST_F(CommonFromPython, LogHandlersWorkWithLogging)
{
    // A capacity of 1 keeps the newest record alone, while the signal still reports both. The
    // logger is created directly instead of through getLogger, so it has no parent and no level,
    // and its records reach these two handlers and no others.
    python.run(R"py(
        import io, logging
        from core_lib.log.default import *
        capture, console, heard = LogCaptureHandler(1), get_colorful_handler(), []
        capture.setFormatter(logging.Formatter("%(levelname)s %(message)s"))
        capture.emitter.record_emitted.connect(lambda record: heard.append(record.getMessage()))
        console.setStream(io.StringIO())
        own = logging.Logger("own")
        own.handlers = [capture, console]
        own.info("first")
        own.warning("%d%%", 100)
        equal((capture.get_messages(), heard), (["WARNING 100%"], ["first", "100%"]))
        assert ": 100%" in console.stream.getvalue() and "WARNING" in console.stream.getvalue()
        with raises(ValueError): LogCaptureHandler(-1)
    )py");
}

TEST_F(CommonFromPython, ACustomLevelAndTheRecordItselfReachEverySink)
{
    // NO_COLOR is removed from the environment because the expected console lines contain colour
    // codes. The sinks must share the very record that logging made, with its extra field, its
    // arguments and the caller's file name, so that a plugin can read them later. The slice [8:]
    // cuts the first eight characters of the stored message, which differ between runs, and the
    // comparison starts at the colon.
    python.run(R"py(
        import inspect, io, logging, os
        from core_lib.log.default import *
        logging.addLevelName(25, "NOTICE")
        os.environ.pop("NO_COLOR", None)
        capture, console, heard = LogCaptureHandler(), get_colorful_handler(), []
        capture.emitter.record_emitted.connect(heard.append)
        console.setStream(io.StringIO())
        own = logging.Logger("own")
        own.handlers = [capture, console]
        own.log(25, "%s up", "heads", extra={"plugin": "mine"})
        try:
            1 / 0
        except ZeroDivisionError:
            own.exception("failed")

        notice, failure = capture.records
        assert heard == [notice, failure] and heard[0] is notice
        equal((notice.levelno, notice.levelname, notice.args, notice.plugin, notice.pathname), (25, "NOTICE", ("heads",), "mine", inspect.currentframe().f_code.co_filename))
        equal(failure.exc_info[0], ZeroDivisionError)
        equal(capture.get_messages()[0], "heads up")
        lines = console.stream.getvalue().splitlines()
        assert lines[0].endswith(":\x1b[92mown:NOTICE\x1b[0m: heads up\x1b[0m"), lines[0]
        assert "\x1b[91mERROR\x1b[0m: failed" in lines[1] and lines[-1] == "ZeroDivisionError: division by zero\x1b[0m"

        logging.getLogger("Plugin.mine").log(25, "from a plugin")
        kept = app.log_capture_handler.records[-1]
        equal((app.log_capture_handler.get_messages()[-1][8:], kept.levelno, kept.levelname), (":Plugin.mine:NOTICE: from a plugin", 25, "NOTICE"))
    )py");
}

TEST_F(CommonFromPython, TheLauncherSeesAPatchedTranslation)
{
    // original is saved before the attribute is replaced; without it the lambda would call itself
    // without end.
    python.run(R"py(
        from core_lib.i18n import *
        (tmp / "zh-TW.json").write_text('{"{key}": "[{key}]"}')
        equal(TranslationManager(tmp, SUPPORTED_LANGUAGES[1]).translate("{key}", key=1), "[1]")
        original = app.i18n.translate
        app.i18n.translate = lambda key, **values: original(key, **values).upper()
    )py");
    // The native call goes through the Python replacement. The name is filled in before upper() is
    // applied, so the result is "HELLO YOU" with no placeholder left.
    EXPECT_EQ(app.tr_text("Hello {name}", {{"name", "you"}}), "HELLO YOU");
}

TEST_F(CommonFromPython, TheLaunchersCaseFoldingIsPythonsForEveryCharacter)
{
    // Every character after NUL, which is what ends each folded one, in order.
    const auto python_folds = python
                                  .eval(R"py("".join(chr(code).casefold() + "\0" for code in range(1, 0x110000)
                                                       if not 0xD800 <= code < 0xE000))py")
                                  .get<std::string>();
    std::string launcher_folds;
    for (char32_t code = 1; code < 0x110000; ++code) {
        // Surrogates are left out on both sides, since they are not characters and can't be
        // encoded as UTF-8. Both strings must skip the same range, or the pieces would no longer
        // line up.
        if (code < 0xD800 || code >= 0xE000)
            launcher_folds += fold_case(to_std(QStringView(QChar::fromUcs4(code)).toString())) + '\0';
    }
    // Equal strings end the test here; the work below is needed just to say which characters
    // differ.
    if (launcher_folds == python_folds)
        return;
    const auto python_letters = split(python_folds, '\0');
    const auto launcher_letters = split(launcher_folds, '\0');
    // A fatal check, because the loop uses one index for both lists.
    ASSERT_EQ(launcher_letters.size(), python_letters.size());
    std::vector<std::string> differing;
    // Stops after 20 differences to keep the failure message readable.
    for (std::size_t index = 0; index < python_letters.size() && differing.size() < 20; ++index) {
        // Turns a position back into its code point. Index 0 is U+0001, and from index 0xD7FF on
        // the 0x800 skipped surrogates are added, so that index gives 0xD800 + 0x800 = U+E000.
        const auto code = index + 1 < 0xD800 ? index + 1 : index + 1 + 0x800;
        if (launcher_letters[index] != python_letters[index])
            differing.push_back(fmt::format("U+{:04X}: '{}' where Python gives '{}'", code, launcher_letters[index],
                                            python_letters[index]));
    }
    ADD_FAILURE() << join(differing, "\n");
}

} // namespace
} // namespace brackwood
