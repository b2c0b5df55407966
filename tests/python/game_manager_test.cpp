/*
 * Drives the game services from an embedded Python session and checks that C++ and plugin code see
 * the same objects, values and failures. Most tests run a snippet that calls, patches or overrides
 * a service, then go on from C++ with a launch or a look at the changed state. Names bound by one
 * snippet stay visible to later snippets of the same test, which is how the fixture's setup hands
 * over `game`, `profile` and the star-imported types. Patches and overrides also stay in place
 * between snippets, so the order of steps inside a test matters.
 */
#include "core_lib/common/process.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "support/playable_game.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

class GameFromPython : public ::testing::Test, public PlayableGame {
protected:
    void SetUp() override
    {
        // Has to be set first, because the snippet below looks the launch profile up by this id.
        python.set("profile_id", profile.profile_id);
        python.run(R"py(
            import subprocess, sys
            from manager.game import *
            game = context.get_instance("game_manager")
            profile = app.profile_manager.get_launch_profile(profile_id)
        )py");
    }

    // Runs while the fixture's members still exist, so plugins shut down before the Python session
    // they run in is destroyed.
    void TearDown() override { app.plugin_manager().shutdown_plugins(); }

    // A launch without an error yields an empty string, so comparing with a message also fails
    // when the launch unexpectedly succeeds.
    std::string launch_error() { return launch(profile).error_message.value_or(""); }

    const LaunchProfile profile = add_profile();
    // Members are destroyed before base classes, so the session goes away while the `app` it was
    // built on is still alive.
    PythonSession python{app};
};

TEST_F(GameFromPython, ReachesTheFourPartsAndTheirNeighbours)
{
    // The checks use `is` rather than equality: each path to a part has to give the same Python
    // object, not a fresh wrapper around it. A part itself can't be swapped out, while a plain
    // field inside a part can be patched.
    python.run(R"py(
        launch = context.get_instance("game_manager.launch")
        assert launch.manifest_mgr is game.manifest is game.game_file.manifest_mgr
        assert launch.java_mgr is game.java and launch.game_file_mgr is game.game_file
        assert launch.profile_mgr is game.profile_mgr is app.profile_manager
        assert game.app is game.java.app is app and game.manifest.widget_mgr is app.widget_manager
        assert isinstance(launch.signal, LaunchManager.LaunchSignal)
        with raises(AttributeError, "cannot be patched"): context.patch.set("game_manager", "java", None)

        context.patch.set("game_manager.manifest", "use_expired_manifest", True)
    )py");
    // Reads the C++ field directly, to show that the patch was not merely stored on the Python
    // wrapper.
    EXPECT_TRUE(game().manifest().use_expired_manifest);
}

TEST_F(GameFromPython, CachesResolvesAndListsVersions)
{
    // Resolving "own" walks to its parent, so `visited` ends as both ids; the child's main class
    // wins while the client version is the parent's 1.21. In the wrap, `append` returns None, so
    // `or` goes on to the original call. The saved version list is deleted before the last lookup,
    // so finding 1.21 and the file again shows that the list was fetched and saved despite the
    // rebound address.
    python.run(R"py(
        manifests = game.manifest
        document = {"id": "own", "inheritsFrom": "1.21", "type": "release", "mainClass": "Own",
                    "arguments": {"game": []}, "libraries": [{"name": "org.example:own:1"}]}
        equal(manifests.get_cached_custom_version_manifest("own", fetch_manifest_handler=lambda id: (document, None)), document)

        visited = set()
        resolved = manifests.resolve_manifest("own", visited)
        assert isinstance(resolved, manifests.ResolvedVersionManifest)
        equal((resolved.client_version_id, resolved.manifest["mainClass"], visited), ("1.21", "Own", {"own", "1.21"}))
        equal(manifests.resolve_version_alias("latest-release"), "1.21")
        equal(context.get_api("launcher.game.versions.list")()[-1],
              AvailableVersion("own", "own - Minecraft 1.21", "release", "modded", "1.21"))

        payloads = []
        context.patch.wrap("game_manager.manifest", "backup_version_manifest",
                           lambda original, id, payload=None: payloads.append(payload) or original(id, payload))
        manifests.get_cached_version_manifest("1.21")
        equal(payloads, [manifests.get_specific_version_manifest_path("1.21").read_bytes()])

        # A constant is the plugin's own value: rebinding it leaves the launcher's address alone.
        import core_lib, core_lib.game.version_info as version_info
        version_info.MOJANG_VERSION_MANIFEST_V2 = core_lib.MOJANG_VERSION_MANIFEST_V2 = "https://nowhere.invalid/"
        (saved := manifests.switch_between_specific_path()).unlink()
        assert "1.21" in [each["id"] for each in manifests.get_cached_version_manifest(max_age=0)["versions"]]
        assert saved.is_file() and core_lib.get_version_manifest()["latest"]["release"] == "1.21"

        callback, task_id = manifests.create_download_progress_callback("A plugin's download")
        callback("pack", 50)
    )py");
    EXPECT_EQ(app.ui().tasks().at(0).status, "Downloading pack");
}

TEST_F(GameFromPython, InstallsRegistersAndResolvesJava)
{
    // Published before the snippet runs, since the installable list, the major version 77 and the
    // install itself all depend on it.
    runtimes.publish("delta", "77.0.1");
    // Registering the executable that was just installed must give back an equal runtime, not a
    // second custom one. The list assigned at the end reuses that 77.0.1 executable but calls it
    // 78, so resolving 78 to "own" shows that the lookup goes by the assigned entry.
    python.run(R"py(
        java = game.java
        equal(java.list_installable_runtimes()[0].major_version, 77)
        progress = []
        manifest = {"javaVersion": {"component": "delta", "majorVersion": 77}}
        runtime = java.ensure_runtime(manifest, auto_install=True, progress_callback=lambda _, done: progress.append(done))
        equal((runtime.source, runtime.executable, progress[-1]), ("managed", java.launcher_runtime_dir / "delta/bin/java", 100))
        equal(java.register_runtime(str(runtime.executable)), runtime)
        equal(java.get_support_runtime_jvm_executable("77"), runtime.to_dict()["executable"])
        assert runtime in context.get_api("launcher.game.java.list")(refresh=True)

        java.runtimes = [JavaRuntime("own", 78, "78", runtime.executable, tmp, "custom")]
        equal(java.resolve_runtime(major_version=78).id, "own")
    )py");
}

TEST_F(GameFromPython, AFileThatCannotBeSavedReachesTheCallerAsTheSystemsError)
{
    python.set("executable", write_fake_java(app.work_dir() / "own/bin/java", "77.0.1"));
    // Both saves are blocked by the file system: a directory with a child sits where the settings
    // file belongs, and a plain file sits where a parent directory is needed. The last two checks
    // cover what remains after the failed registration: the runtime is still listed, and no partly
    // written file is left in the directory.
    python.run(R"py(
        from core_lib.common.exception import VersionManifestSaveException
        from core_lib.game.version_info import save_version_manifest
        java = game.java
        ((jvms := java.jvm_settings_path) / "taken").mkdir(parents=True)
        (tmp / "file").write_text("")
        calls = [
            (lambda: java.register_runtime(executable), IsADirectoryError),
            (lambda: save_version_manifest({"id": "a"}, tmp / "file" / "a.json"), NotADirectoryError),
        ]
        for call, error in calls:
            with raises(error) as caught: call()
            assert not isinstance(caught.value, VersionManifestSaveException)
        equal([runtime.executable for runtime in java.list_runtimes()], [Path(executable).resolve()])
        equal(list(jvms.iterdir()), [jvms / "taken"])
    )py");
}

TEST_F(GameFromPython, RunsJobsAndSeesTheirPatches)
{
    // An exception raised inside a job comes back as the request's result, the very same object,
    // whereas an unknown job or wrong arguments raise out of `outcome`. The `start_task` wrap is
    // installed after those calls, so `jobs` records only what the launch below starts. The
    // replaced `download_assets` stays in place to make that launch fail.
    python.run(R"py(
        files = game.game_file
        def outcome(*request):
            request = GameFileDownloadRequest(*request)
            files.start_task(request).join()
            assert request.wait(None)
            return request.result()

        assert outcome("download_client", ("1.21", tmp / "client.jar")) is True and (tmp / "client.jar").exists()
        with raises(NotImplementedError, "Job download_natives not implemented"): outcome("download_natives", ())
        with raises(TypeError): outcome("download_libraries", ("1.21",))
        equal(files.redownload_files([]), (True, []))

        error = KeyError("no assets")
        def refuse(target_version, assets_dir, *rest, **options):
            raise error
        context.patch.replace("game_manager.game_file", "download_assets", refuse)
        assert outcome("download_assets", ("1.21", tmp)) is error

        jobs = []
        context.patch.wrap("game_manager.game_file", "start_task",
                           lambda original, request: jobs.append((request.job_name, request.args[0])) or original(request))
        context.patch.wrap("game_manager.game_file", "install_forge_like_version", lambda original, *a, **k: original(*a, **k))
        equal(files.install_forge_like_version("rift", "1.21", "1"), (None, None))
    )py");

    // The wrap is still installed, so the pair (None, None) that Python saw must reach a C++
    // caller as an empty answer.
    EXPECT_FALSE(game().game_file().install_forge_like_version("rift", VERSION, "1"));
    EXPECT_EQ(launch_error(), "Unable to launch game due to certain assets download failure.");
    // Must follow the launch, which fills `jobs`. It expects each known job once, in the order of
    // `files.jobs`, so the failing assets job does not keep the others from being started.
    python.run(R"py(equal(jobs, [(name, "1.21") for name in files.jobs]))py");
}

TEST_F(GameFromPython, TheLaunchersProcessBehavesLikeAPopen)
{
    // The handler is connected before the launch starts, so the result can't be missed. Reading
    // the pid line first proves that the process is up before `poll` and the short `wait` expect
    // it to be running. As with Popen, death by a signal is reported as the negative signal
    // number. The last check guards against a warnings list shared between results.
    python.run(R"py(
        import dataclasses, signal
        results = []
        game.launch.signal.finished.connect(lambda launched, result: results.append(result))
        assert game.launch.start_launch_task(dataclasses.replace(profile, java_args="-Dfake.stay=true"))
        wait_until(lambda: results)
        result, process = results[0], results[0].process

        assert result.success and result.access_token not in repr(result)
        assert context.get_api("launcher.game.is_profile_running")(profile_id)
        equal(process.stdout.readline(), f"pid: {process.pid}\n")
        assert process.poll() is None
        with raises(subprocess.TimeoutExpired): process.wait(0.05)
        process.kill()
        equal((process.wait(), process.returncode), (-signal.SIGKILL, -signal.SIGKILL))
        equal(process.stderr.read(), "")

        calls = []
        own = LaunchResult(process, fail_callback=lambda: calls.append("failed"))
        own.add_warning("careful")
        assert own.success and own.fail("no") is own and own.process is process
        equal((own.success, own.warnings, calls, LaunchResult().warnings), (False, ["careful"], ["failed"], []))
    )py");
}

TEST_F(GameFromPython, AVersionThatInheritsNeverStartsOnItsParentsMainClass)
{
    // The cases cross an empty with an absent main class, each with and without a loader. The
    // parent 1.21 can be launched by itself, so falling back to its main class would start a
    // process instead of giving the error. Waiting after each launch keeps the results in the
    // order of the cases: the third, at index 2, waits for 3 results.
    python.run(R"py(
        import dataclasses, json
        cases = (
            {"id": "emptymain", "inheritsFrom": "1.21", "mainClass": "", "libraries": []},
            {"id": "nomain", "inheritsFrom": "1.21", "libraries": []},
            {"id": "emptyfabric", "inheritsFrom": "1.21", "mainClass": "", "loader": "fabric", "libraries": []},
            {"id": "nofabric", "inheritsFrom": "1.21", "loader": "fabric", "libraries": []},
        )
        results = []
        game.launch.signal.finished.connect(lambda launched, result: results.append((launched.version_id, result)))
        for document in cases:
            path = game.manifest.get_specific_version_manifest_path(document["id"])
            path.parent.mkdir(parents=True)
            path.write_text(json.dumps(document))
            assert game.launch.start_launch_task(dataclasses.replace(profile, version_id=document["id"]))
            wait_until(lambda: len(results) == cases.index(document) + 1)

        equal([(id, result.error_message, result.process) for id, result in results],
              [(each["id"], "Main class does not exist in manifest.", None) for each in cases])
    )py");
}

TEST_F(GameFromPython, AnOverrideMayLaunchAPopen)
{
    // The first override is never undone, so the second pass also shows that a newer override
    // takes precedence.
    for (const bool text : {false, true}) {
        python.set("text", text);
        // The raw string leaves the escapes to printf, where octal 377 gives the byte 0xFF, which
        // is never valid in UTF-8. `exec` turns the shell into the sleep, so killing the process
        // also closes the pipes; a child sleep would hold them open.
        python.run(R"py(
            script = r"printf 'one\n\377\n'; echo oops >&2; exec sleep 100"
            def launch(launched):
                pipes = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE if text else subprocess.DEVNULL}
                return LaunchResult(subprocess.Popen(["sh", "-c", script], text=text, **pipes))
            context.override_api("launcher.game.launch", launch)
        )py");

        const auto process = launch(profile).process;
        ASSERT_TRUE(process);
        std::vector<std::string> lines;
        const auto collect = [&](std::string line) { lines.push_back(std::move(line)); };
        // The condition ends the reading after two lines. Without it the call would wait for the
        // end of a stream that the sleeping process keeps open.
        read_lines(*process, Process::Stream::Output, collect, [&] { return lines.size() < 2; });
        // Without text mode stderr goes to DEVNULL, so there is no stream to read and the call has
        // to return without adding a line.
        read_lines(*process, Process::Stream::Error, collect, [&] { return lines.size() < 3; });
        EXPECT_EQ(join(lines, ""), text ? "one\n\uFFFD\noops\n" : "one\n\uFFFD\n");

        EXPECT_FALSE(process->poll());
        process->kill();
        EXPECT_EQ(wait_for_exit(*process), -9);
        // No condition is needed here: the process is dead, so the stream reaches its end.
        read_lines(*process, Process::Stream::Output, collect);
        EXPECT_TRUE(game().launch().is_profile_running(profile.profile_id));
        // The exit alone does not free the profile, as the check above shows. This call does, so
        // that the next pass can launch it again.
        game().launch().profile_finished(profile.profile_id, -9);
    }
}

TEST_F(GameFromPython, AWrongAnswerFromAnOverrideFailsTheLaunch)
{
    // The answer is the body of a lambda, so it is evaluated when the hook is called:
    // `sys.exit('gone')` raises during the launch, not while the override is installed. Braces in
    // an answer are harmless because it is a format argument, not part of the format string. Each
    // override is undone before the next, and a failed launch must not leave the profile marked as
    // running.
    const auto error_with = [&](const std::string& service, const std::string& answer) {
        python.run(fmt::format("undo = context.override_api('launcher.game.{}', lambda *_: {})", service, answer));
        const auto error = launch_error();
        python.run("undo()");
        EXPECT_FALSE(game().launch().is_profile_running(profile.profile_id));
        return error;
    };

    EXPECT_EQ(error_with("launch", "True"), "Unable to launch game: Launch hook must return a LaunchResult.");
    EXPECT_EQ(error_with("launch", "sys.exit('gone')"), "Unable to launch game: gone");
    EXPECT_THAT(error_with("launch", "LaunchResult('no process')"), HasSubstr("expected a process"));
    // No dictionary, a missing key and a surplus key: the two keys must be there and no others.
    for (const char* answer : {"None", "{'jvm': []}", "{'jvm': [], 'game': [], 'more': []}"})
        EXPECT_THAT(error_with("launch.extra_arguments", answer),
                    HasSubstr(R"(Launch extra arguments must be a dictionary with "jvm" and "game" keys.)"));
    // Here the keys are right and the values wrong: a number inside a list, and a tuple in place
    // of a list.
    for (const char* answer : {"{'jvm': [1], 'game': []}", "{'jvm': [], 'game': ('--demo',)}"})
        EXPECT_THAT(error_with("launch.extra_arguments", answer),
                    HasSubstr("Launch extra arguments must be lists of strings."));
}

TEST_F(GameFromPython, AWrapOfTheCommandReachesTheGame)
{
    // The inner single quotes matter because the value contains a space: the arguments are split
    // as a shell would, so the game gets one argument without the quotes.
    python.run(R"py(
        def command(original, launched, manifest, **parts):
            parts["user_jvm_args"] = f"'-Dwrapped={parts['arg_maps'].player_name} {manifest['id']}'"
            return original(launched, manifest, **parts) + ["--last"]
        context.patch.wrap("game_manager.launch", "generate_command", command)
    )py");

    const auto report = play(profile);

    EXPECT_THAT(report.jvm, Contains("-Dwrapped=" + player.name + " 1.21"));
    EXPECT_EQ(report.arguments.back(), "--last");
}

TEST_F(GameFromPython, TheGameGetsTheExtraArgumentsOfTheNewestPluginLeft)
{
    // Has to start sorted: `next_permutation` then goes through all 6 orders and reports false
    // when it wraps round to this one.
    std::vector<std::string> order{"a", "b", "c"};
    for (const auto& id : order) {
        write_plugin(app.plugins_dir(), id, R"py(
            def setup(context):
                extras = {"jvm": [], "game": ["--from", context.plugin_dir.name]}
                context.override_api("launcher.game.launch.extra_arguments", lambda profile, manifest: extras)
        )py");
    }
    auto& manager = app.plugin_manager();
    manager.load_plugins();
    std::map<std::string, PluginPointer> plugins;
    for (const auto& plugin : manager.plugins())
        plugins[plugin->id] = plugin;

    do {
        std::set<std::string> left;
        // The map iterates by id, so plugins are enabled as a, b, c and the newest one left is the
        // one with the greatest id.
        for (const auto& [id, plugin] : plugins) {
            ASSERT_TRUE(manager.enable_plugin(plugin));
            left.insert(id);
        }
        for (const auto& id : order) {
            ASSERT_TRUE(manager.disable_plugin(plugins[id]));
            left.erase(id);
            // For the order b, c, a the expected values are "c", then "a", then an empty string
            // once no plugin is left. The joined order tells which permutation failed.
            EXPECT_EQ(play(profile).option("--from"), left.empty() ? "" : *left.rbegin()) << join(order, "");
        }
    } while (std::ranges::next_permutation(order).found);
}

} // namespace
} // namespace brackwood
