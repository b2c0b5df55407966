#include "support/fake_runtimes.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

class RuntimesFromPython : public PythonTest {
protected:
    StandIn stand_in;
    FakeRuntimes runtimes{stand_in};
};

TEST_F(RuntimesFromPython, ProbesAndFindsJava)
{
    const TempDir home;
    python.set("home", home.path().string());
    write_fake_java(home / "bin/java", "77.0.1");
    for (const char* version : {"1.8.0_381", "17-ea", "1.x", "1.0"})
        write_fake_java(home / "probed" / version / "bin/java", version);
    python.run(R"py(
        from core_lib.common.exception import JavaRuntimeException
        from core_lib.runtime.java import *

        equal(get_java_version(Path(home) / "bin/java"), (77, "77.0.1"))
        with raises(JavaRuntimeException, "An error occurred while executing"): get_java_version(home + "/none")
        for version, outcome in [("1.8.0_381", 8), ("1.0", 0), ("17-ea", "'17-ea'"), ("1.x", "'x'")]:
            executable = f"{home}/probed/{version}/bin/java"
            if isinstance(outcome, int):
                equal(get_java_version(executable), (outcome, version))
            else:
                with raises(ValueError, "Invalid decimal number: " + outcome) as caught: get_java_version(executable)
                assert not isinstance(caught.value, JavaRuntimeException)

        (tmp / "broken").touch()
        found, errors = find_java_installations(extra_install_patterns=[home + "/*/java", str(tmp / "broken"),
                                                                        home + "/probed/*/bin/java"])
        equal(found[0], {"major": 77, "raw": "77.0.1", "homeDir": home, "executable": home + "/bin/java"})
        assert {"major": 8, "raw": "1.8.0_381", "homeDir": home + "/probed/1.8.0_381",
                "executable": home + "/probed/1.8.0_381/bin/java"} in found
        for refused in ["17-ea", "1.x", "1.0"]:
            assert Path(f"{home}/probed/{refused}/bin/java") in errors
        assert tmp / "broken" in errors
        equal(find_java_installations(home + "/*/java")[0], [each for each in found[1:] if not each["homeDir"].startswith(home)])
    )py");
}

TEST_F(RuntimesFromPython, InstallsAComponentStepByStepOrAtOnce)
{
    runtimes.publish("delta", "77.0.1");
    stand_in.disturb(
        FakeRuntimes::file_url("delta", "lib/modules"), [](Reply& reply) { reply.status = 503; }, 1);
    python.run(R"py(
        from core_lib.common.common import download_multiple_files
        from core_lib.common.exception import LauncherException
        from core_lib.runtime.mojang import *

        retried, progress = [], []
        def retry(files):
            retried.extend(file.path.name for file in files)
            return not download_multiple_files(files)[0], []
        download_java_runtimes("delta", str(tmp / "whole"), progress_callback=lambda *report: progress.append(report),
                               redownload_callback=retry, max_download_workers=2)
        equal((retried, progress[0][0]), (["modules"], "4 Files"))
        download_java_runtimes("delta", tmp / "whole", redownload_callback=False)

        index = fetch_runtime_manifest(timeout=30)
        assert find_support_runtime_manifests_info(index, "delta")[0] is index[get_current_platform_runtime_key()]["delta"][0]
        manifest = get_support_runtime_manifest(index, require_component="delta")
        equal(collect_runtime_files(manifest, tmp / "whole", no_hash_check=True), ([], [], [], []))

        executables, files, dirs, links = collect_runtime_files(manifest, tmp / "steps")
        equal(links, [{"destination": tmp / "steps/legal/java.xml/LICENSE", "source": Path("../java.base/LICENSE")}])
        download_multiple_files(executables + files)
        post_process_runtime_dir(dirs, executables, links)
        equal((tmp / "steps/bin/java").stat().st_mode & 0o755, 0o755)
        equal((tmp / "steps/legal/java.xml/LICENSE").read_text(), "Terms of use")

        with raises(LauncherException, "Invalid source path: None"): post_process_runtime_dir([], [], [{}])
        equal(RuntimeCheckResult(True, False, None, False, None).skip, True)
    )py");
}

} // namespace
} // namespace brackwood
