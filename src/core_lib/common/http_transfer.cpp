#include "core_lib/common/http_transfer.hpp"

#include "core_lib/common/text.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/platform/platform.hpp"

#include <curl/curl.h>

#include <array>
#include <deque>
#include <utility>

namespace brackwood {

namespace {

using Clock = std::chrono::steady_clock;

/// Holds open connections and the loaded certificate authorities, which cost far more than a small file does.
class Connections {
public:
    /// Borrows the calling thread's. A request made from the callback of another finds them lent, and gets new ones.
    Connections() : handle_(idle() ? std::move(idle()) : create()) {}
    ~Connections() { idle() = std::move(handle_); }
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    CURLM* get() const { return handle_.get(); }

private:
    using Handle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

    static Handle& idle()
    {
        thread_local Handle handle(nullptr, curl_multi_cleanup);
        return handle;
    }

    static Handle create()
    {
        static const auto initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
        Handle handle(initialised == CURLE_OK ? curl_multi_init() : nullptr, curl_multi_cleanup);
        if (!handle)
            throw HttpError(HttpError::Kind::Other, "The HTTP client could not be started");
        return handle;
    }

    Handle handle_;
};

/// Tells a transfer that keeps slower than `SlowestTransfer` over its window.
class SpeedWatch {
public:
    explicit SpeedWatch(const SlowestTransfer& slowest)
        : slowest_(slowest), least_(slowest.bytes_per_second * slowest.window.count() / 1000),
          step_(std::max<Clock::duration>(slowest.window / 60, std::chrono::milliseconds(1)))
    {
        samples_.push_back({Clock::now(), 0});
    }

    void arrived(std::size_t bytes) { total_ += bytes; }

    bool too_slow()
    {
        const auto now = Clock::now();
        if (now - samples_.back().first >= step_)
            samples_.push_back({now, total_});
        // The window is measured from the newest sample that is at least its length old.
        while (samples_.size() > 1 && now - samples_[1].first >= slowest_.window)
            samples_.pop_front();
        const auto& [then, total_then] = samples_.front();
        return least_ > 0 && now - then >= slowest_.window && total_ - total_then < least_;
    }

    std::string describe() const
    {
        const auto rate = slowest_.bytes_per_second;
        return fmt::format("The transfer timed out: it brought less than {} a second over {} s",
                           rate >= 1024 && rate % 1024 == 0 ? fmt::format("{} KiB", rate / 1024)
                                                            : fmt::format("{} bytes", rate),
                           std::chrono::duration<double>(slowest_.window).count());
    }

private:
    SlowestTransfer slowest_;
    std::uint64_t least_;
    Clock::duration step_;
    std::uint64_t total_ = 0;
    std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

HttpError::Kind kind_of(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Kind::Timeout;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_BAD_CONTENT_ENCODING:
        return HttpError::Kind::Other;
    default:
        return HttpError::Kind::Connection;
    }
}

class Transfer {
public:
    Transfer(const HttpRequest& request, const BodyReceiver& receiver) : request_(request), receiver_(receiver)
    {
        describe_request();
        restrict_peers();
        set(CURLOPT_ERRORBUFFER, error_text_.data());
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_HEADERFUNCTION, &Transfer::deliver<&Transfer::on_header>);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_WRITEFUNCTION, &Transfer::deliver<&Transfer::on_body>);
        set(CURLOPT_PREREQDATA, this);
        set(CURLOPT_PREREQFUNCTION, &Transfer::on_connected);
        set(CURLOPT_BUFFERSIZE, 128L * 1024);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_QUICK_EXIT, 1L); // Abandoning a transfer must not wait for its name lookup.
    }

    void run()
    {
        // An answer whose length is no number is refused on the spot: without its length, the body has no end that
        // could be trusted.
        const auto code = drive();
        if (receiver_error_)
            std::rethrow_exception(receiver_error_);
        if (code != CURLE_OK)
            throw failure(kind_of(code), error_text_[0] != '\0' ? error_text_.data() : curl_easy_strerror(code));
        begin();
    }

private:
    void set(CURLoption option, auto value) { curl_easy_setopt(easy_.get(), option, value); }

    template <typename Value>
    Value get(CURLINFO info) const
    {
        Value value{};
        curl_easy_getinfo(easy_.get(), info, &value);
        return value;
    }

    HttpError failure(HttpError::Kind kind, const std::string& message) const
    {
        HttpError error(kind, message);
        error.connected = connected_;
        return error;
    }

    void describe_request()
    {
        set(CURLOPT_URL, replace_all(request_.url, " ", "%20").c_str());
        set(CURLOPT_USERAGENT, "libcurl/" LIBCURL_VERSION);
        set(CURLOPT_ACCEPT_ENCODING, "");
        for (const auto& [name, value] : request_.options.headers) {
            if (value.find_first_of("\r\n") != std::string::npos)
                throw HttpError(HttpError::Kind::Other, fmt::format("The header {} holds a line break", name));
            headers_.reset(curl_slist_append(headers_.release(), fmt::format("{}: {}", name, value).c_str()));
        }
        set(CURLOPT_HTTPHEADER, headers_.get());
        if (request_.post_body) {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.post_body->size()));
            set(CURLOPT_POSTFIELDS, request_.post_body->data());
        }
    }

    // libcurl itself verifies certificates, follows the proxy variables and keeps Authorization to its own host.
    void restrict_peers()
    {
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, request_.options.follow_redirects ? 1L : 0L);
        set(CURLOPT_MAXREDIRS, 30L);
        if (const auto bundle = environment_variable("SSL_CERT_FILE"); bundle && !bundle->empty()) {
            set(CURLOPT_CAINFO, bundle->c_str());
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
    }

    /// libcurl has no time-out for silence alone and looks for an abort only once a second, so we do the waiting.
    CURLcode drive()
    {
        const Connections connections;
        CURLM* multi = connections.get();
        curl_multi_add_handle(multi, easy_.get());
        const auto detach = [multi](CURL* easy) { curl_multi_remove_handle(multi, easy); };
        const std::unique_ptr<CURL, decltype(detach)> attached(easy_.get(), detach);
        const std::stop_callback wake(this_worker::stop_token(), [multi] { curl_multi_wakeup(multi); });

        last_heard_ = Clock::now();
        const auto& whole = request_.options.deadline;
        const auto deadline = whole ? last_heard_ + *whole : Clock::time_point::max();
        for (int running = 0;;) {
            this_worker::throw_if_stopped();
            if (const auto code = curl_multi_perform(multi, &running); code != CURLM_OK)
                throw HttpError(HttpError::Kind::Other, curl_multi_strerror(code));
            if (const CURLMsg* done = curl_multi_info_read(multi, &running))
                return done->data.result;

            const auto left = last_heard_ + request_.options.timeout - Clock::now();
            if (left <= Clock::duration::zero())
                throw failure(HttpError::Kind::Timeout, "The request timed out");
            if (speed_.too_slow())
                throw failure(HttpError::Kind::Timeout, speed_.describe());
            const auto allowed = deadline - Clock::now();
            if (allowed <= Clock::duration::zero()) {
                throw failure(HttpError::Kind::Timeout, fmt::format("The request was not answered whole within {} s",
                                                                    std::chrono::duration<double>(*whole).count()));
            }
            const auto pause = std::min<Clock::duration>({left, allowed, std::chrono::seconds(1)});
            curl_multi_poll(multi, nullptr, 0,
                            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(pause).count()), nullptr);
        }
    }

    static int on_connected(void* transfer, char*, char*, int, int) noexcept
    {
        auto& self = *static_cast<Transfer*>(transfer);
        self.connected_ = true;
        self.last_heard_ = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    /// No exception may pass through libcurl.
    template <void (Transfer::*handle)(std::string_view)>
    static std::size_t deliver(char* data, std::size_t, std::size_t size, void* transfer) noexcept
    {
        auto& self = *static_cast<Transfer*>(transfer);
        try {
            (self.*handle)({data, size});
            self.last_heard_ = Clock::now();
            self.speed_.arrived(size);
            return size;
        } catch (...) {
            self.receiver_error_ = std::current_exception();
            return CURL_WRITEFUNC_ERROR;
        }
    }

    /// Called for each answer of a chain of redirects, each beginning with its status line.
    void on_header(std::string_view line)
    {
        constexpr std::string_view encoding = "content-encoding:";
        if (line.starts_with("HTTP/")) {
            compressed_ = false;
            // A chain of redirects may reach https only half-way.
            if (to_lower(get<const char*>(CURLINFO_EFFECTIVE_URL)).starts_with("https:"))
                set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        } else if (to_lower(line.substr(0, encoding.size())) == encoding) {
            const auto coding = to_lower(trim(line.substr(encoding.size())));
            compressed_ = !coding.empty() && coding != "identity";
        }
    }

    void on_body(std::string_view chunk)
    {
        begin();
        if (!chunk.empty())
            receiver_.write(chunk);
    }

    void begin()
    {
        if (std::exchange(begun_, true))
            return;
        HttpResponse head{.url = request_.url,
                          .status = static_cast<int>(get<long>(CURLINFO_RESPONSE_CODE)),
                          .compressed = compressed_};
        if (!request_.options.follow_redirects && head.status >= 300 && head.status < 400) {
            throw HttpError(
                HttpError::Kind::Status,
                fmt::format("{} redirect for url: {}, which this request does not follow", head.status, request_.url),
                head.status);
        }
        if (const auto* type = get<const char*>(CURLINFO_CONTENT_TYPE))
            head.content_type = type;
        if (const auto length = get<curl_off_t>(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T); length >= 0)
            head.content_length = length;
        receiver_.begin(head);
    }

    const HttpRequest& request_;
    const BodyReceiver& receiver_;
    std::array<char, CURL_ERROR_SIZE> error_text_{};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers_{nullptr, curl_slist_free_all};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_{curl_easy_init(), curl_easy_cleanup};
    Clock::time_point last_heard_;
    SpeedWatch speed_{request_.options.slowest};
    std::exception_ptr receiver_error_;
    bool connected_ = false;
    bool compressed_ = false;
    bool begun_ = false;
};

} // namespace

void perform_transfer(const HttpRequest& request, const BodyReceiver& receiver)
{
    if (!is_http_url(request.url))
        throw HttpError(HttpError::Kind::Other, fmt::format("Not an http or https address: {}", request.url));
    Transfer(request, receiver).run();
}

} // namespace brackwood
