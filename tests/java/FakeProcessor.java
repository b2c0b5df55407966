import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The installer processor of the tests. It adds its --task to processor-runs.txt in its directory, insists that --clean
 * exists, and copies --apply to --output. With --exit it fails with that code instead.
 */
public final class FakeProcessor {
    public static void main(String[] arguments) throws Exception {
        Map<String, String> options = new HashMap<>();
        for (int index = 0; index < arguments.length; index += 2) {
            options.put(arguments[index], arguments[index + 1]);
        }
        Files.write(Path.of("processor-runs.txt"), List.of(options.get("--task")), StandardOpenOption.CREATE,
                StandardOpenOption.APPEND);

        if (options.containsKey("--exit")) {
            System.err.println("The patch does not apply");
            System.exit(Integer.parseInt(options.get("--exit")));
        }
        Path.of(options.get("--clean")).toRealPath();
        Path output = Path.of(options.get("--output"));
        Files.createDirectories(output.getParent());
        Files.copy(Path.of(options.get("--apply")), output, StandardCopyOption.REPLACE_EXISTING);
    }
}
