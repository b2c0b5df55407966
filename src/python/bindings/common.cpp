#include "core_lib/common/archive.hpp"
#include "core_lib/common/attempt.hpp"
#include "core_lib/common/data_url.hpp"
#include "core_lib/common/download.hpp"
#include "core_lib/platform/platform.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

using OptionalText = std::optional<std::string>;

bool verify(const FileObject& file, const std::string& algorithm, const Json& expected)
{
    if (algorithm == "size") {
        if (is_truthy(expected) && !(expected.is_number_integer() && expected > 0))
            return false;
        return file.verify_size(is_truthy(expected) ? expected.get<std::uintmax_t>() : 0);
    }
    const auto known = hash_algorithm_named(algorithm);
    if (!known)
        throw ValueError("Unsupported algorithm: " + algorithm);
    return file.verify(*known, is_truthy(expected) ? display_text(expected) : "");
}

void bind_file_object(Module& module)
{
    module.options(BRACKWOOD_FIELDS(FileSource, url, sha1, sha256, sha512, md5, size));
    auto type = module.type<FileObject>("FileObject");
    type.init("(self, path, url=None, sha1=None, sha256=None, sha512=None, md5=None, size=None)",
              construct<FileObject, fs::path, FileSource>)
        .writable_field("expected_sha1", &FileObject::expected_sha1)
        .writable_field("expected_sha256", &FileObject::expected_sha256)
        .writable_field("expected_sha512", &FileObject::expected_sha512)
        .writable_field("expected_md5", &FileObject::expected_md5)
        .writable_field("expected_size", &FileObject::expected_size)
        .writable_field("url", &FileObject::url)
        .property("path", &FileObject::path)
        .property("posix_path", &FileObject::posix_path)
        .property("size", &FileObject::size)
        .property("name", &FileObject::name)
        .property("extension", &FileObject::extension)
        .property("exists", &FileObject::exists)
        .def("replace_path(self, path)", &FileObject::replace_path)
        .def("is_same(self, file, hash_name='sha256')", &FileObject::is_same)
        .def("verify(self, algorithm, expected_hash=None)", &verify)
        .def("verify_size(self, expected_size)", &FileObject::verify_size)
        .def("invalidate_hash_cache(self)", &FileObject::invalidate_hash_cache)
        .def("_calculate_hash(self, algorithm)", &FileObject::calculate_hash)
        .def("__copy__(self)", [](const FileObject& file) { return std::make_shared<FileObject>(file); })
        .def("__eq__(self, other)",
             [kind = Shared(type.type())](const FileObject& file, py::handle other) {
                 return py::isinstance(other, kind.get()) && file == from_python<const FileObject&>(other);
             })
        .def("__hash__(self)", &FileObject::hash);

    for (const char* name : SUPPORTED_HASH_ALGORITHMS) {
        const auto algorithm = *hash_algorithm_named(name);
        type.property(name, [algorithm](const FileObject& file) { return file.digest(algorithm); });
        type.def(fmt::format("verify_{}(self, expected_hash=None)", name).c_str(),
                 [algorithm](const FileObject& file, const OptionalText& expected_hash) {
                     return file.verify(algorithm, expected_hash.value_or(""));
                 });
    }
}

// The public functions, in Python source, add what only Python has: identity, and values that cannot be called.
void bind_downloads(Module& module)
{
    module.tuple(BRACKWOOD_FIELDS(BatchResult, fails, successes));
    module.options(BRACKWOOD_FIELDS(DownloadOptions, overwrite, progress_callback, safe_download, max_temp_suffix_retry,
                                    timeout, verify_hash));
    module.options(BRACKWOOD_FIELDS(BatchOptions, download_callback, max_workers, progress_callback, verify_hash));
    module.def("_download_file(file, overwrite, progress_callback, safe_download, max_temp_suffix_retry, timeout, "
               "verify_hash)",
               &download_file);
    module.def("_download_multiple_files(files, download_callback, max_workers, progress_callback, verify_hash)",
               &download_multiple_files);
}

py::object attempt_in_python(py::handle function, py::handle exceptions, int retry, py::handle logger)
{
    const py::object kinds =
        PyList_Check(exceptions.ptr()) ? py::tuple(load_items(exceptions)) : py::cast<py::object>(exceptions);
    const auto counts = [&](const std::exception_ptr& error) { return py::isinstance(python_exception(error), kinds); };
    AttemptOptions options{.retry = retry, .counts_as_failure = counts};
    if (!logger.is_none())
        options.report = [&](LogLevel level, const std::string& message) {
            logger.attr(level == LogLevel::Info ? "info" : "error")(dump_text(message));
        };

    py::object result = py::none();
    attempt([&] { with_python([&] { result = function(); }); }, options);
    return result;
}

std::string data_url_of(py::handle image_data, py::handle mime_type)
{
    if (!py::isinstance<py::bytes>(image_data))
        throw TypeError("image_data must be bytes");
    return bytes_to_data_url(load_bytes(image_data), py::isinstance<py::str>(mime_type) ? load_text(mime_type) : "");
}

} // namespace

BRACKWOOD_MODULE("core_lib.common.common")
{
    module.add_logger();
    module.constant("DEFAULT_HASH_CHUNK_SIZE", DEFAULT_HASH_CHUNK_SIZE);
    module.constant("DEFAULT_DOWNLOAD_CHUNK_SIZE", DEFAULT_DOWNLOAD_CHUNK_SIZE);
    module.constant("THREADED_DOWNLOAD_MAX_WORKERS", THREADED_DOWNLOAD_MAX_WORKERS);
    module.constant("SUPPORTED_HASH_ALGORITHMS",
                    std::vector(SUPPORTED_HASH_ALGORITHMS.begin(), SUPPORTED_HASH_ALGORITHMS.end()));
    bind_file_object(module);
    bind_downloads(module);

    module.options(BRACKWOOD_FIELDS(UnzipOptions, exclude, flatten));
    module.tuple(BRACKWOOD_FIELDS(PlatformInfo, platform_name, arch, os_version));
    module.def("generate_random_suffix()", &generate_random_suffix);
    module.def("unzip(filepath, destination, exclude=None, flatten=False)", &unzip);
    module.def("is_valid_zipfile(path)", &is_valid_zipfile);
    module.def("get_platform_info()", &get_platform_info);
    module.def("bytes_to_data_url(image_data, mime_type='image/png')", &data_url_of);
    module.def("attempt(function, exceptions, retry=10, logger_obj=None)", &attempt_in_python);
    module.run_source();
}

} // namespace brackwood::python
