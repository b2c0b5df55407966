import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.lang.management.ManagementFactory;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;

/**
 * The game of the tests. It prints how it was started, and writes the same lines to fake-game-report.txt in its
 * directory, where no log can have masked them. System properties choose what it does next, in this order:
 *
 * <pre>
 * -Dfake.flood=N   prints "line 1" to "line N"
 * -Dfake.stay=true runs until its report is deleted, for two minutes at most
 * -Dfake.crash=N   prints a stack trace to standard error and exits with N
 * </pre>
 */
public final class FakeGame {
    private static final Path REPORT = Path.of("fake-game-report.txt");
    private static final long LONGEST_STAY_MILLIS = 120_000;

    public static void main(String[] arguments) throws Exception {
        PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8);

        List<String> report = describe(arguments);
        // A test that polls for the report must never read half of it.
        Path draft = Files.createTempFile(Path.of(""), "report", ".tmp");
        Files.move(Files.write(draft, report), REPORT, StandardCopyOption.ATOMIC_MOVE);
        report.forEach(out::println);
        out.println("ready");

        for (int line = 1, last = Integer.getInteger("fake.flood", 0); line <= last; ++line) {
            out.println("line " + line);
        }
        if (Boolean.getBoolean("fake.stay")) {
            stay();
        }
        Integer crashCode = Integer.getInteger("fake.crash");
        if (crashCode != null) {
            new IllegalStateException("The fake game crashed").printStackTrace();
            System.exit(crashCode);
        }
        out.println("done");
    }

    private static List<String> describe(String[] arguments) {
        List<String> lines = new ArrayList<>();
        lines.add("pid: " + ProcessHandle.current().pid());
        lines.add("directory: " + Path.of("").toAbsolutePath());
        lines.add("classpath: " + System.getProperty("java.class.path"));
        for (String argument : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
            lines.add("jvm: " + argument);
        }
        for (String argument : arguments) {
            lines.add("argument: " + argument);
        }
        return lines;
    }

    private static void stay() throws InterruptedException {
        long deadline = System.currentTimeMillis() + LONGEST_STAY_MILLIS;
        while (Files.exists(REPORT) && System.currentTimeMillis() < deadline) {
            Thread.sleep(50);
        }
    }
}
