#include "pages/profile_icon_label.hpp"

#include "core_lib/qt/async.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/profiles/presentation.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace brackwood {
namespace {

/// The icons that need the picture's decoder, from every label painted in one turn of the event loop, so that a list of
/// hundreds of profiles sends them to one decoder together, off the window's thread.
class IconQueue {
public:
    static IconQueue& instance()
    {
        static IconQueue queue;
        return queue;
    }

    void add(ProfileIconLabel* label, std::uint64_t serial, PictureRequest request)
    {
        if (waiting_.empty())
            QTimer::singleShot(0, QCoreApplication::instance(), [this] { send(); });
        waiting_.push_back({label, serial});
        requests_.push_back(std::move(request));
    }

private:
    struct Waiting {
        QPointer<ProfileIconLabel> label;
        std::uint64_t serial;
    };

    void send()
    {
        run_async(
            QCoreApplication::instance(), "Profile icons",
            [requests = std::exchange(requests_, {})] { return read_pictures(requests); },
            [waiting = std::exchange(waiting_, {})](const std::vector<PictureResult>& results) {
                for (std::size_t index = 0; index < waiting.size(); ++index) {
                    if (waiting[index].label)
                        waiting[index].label->show_decoded(waiting[index].serial, results[index]);
                }
            });
    }

    std::vector<Waiting> waiting_;
    std::vector<PictureRequest> requests_;
};

} // namespace

ProfileIconLabel::ProfileIconLabel(fs::path icon_dir, int icon_size, QWidget* parent)
    : QLabel(parent), icon_dir_(std::move(icon_dir)), icon_size_(icon_size)
{
    setAlignment(Qt::AlignCenter);
    setFixedSize(icon_size, icon_size);
}

void ProfileIconLabel::set_icon(std::string value)
{
    undecoded_ = std::move(value);
    ++serial_;
    update();
}

void ProfileIconLabel::set_pixmap(const QPixmap& pixmap)
{
    undecoded_.reset();
    ++serial_;
    setPixmap(with_round_corners(pixmap));
}

void ProfileIconLabel::show_decoded(std::uint64_t serial, const PictureResult& decoded)
{
    // A newer icon has come meanwhile.
    if (serial == serial_)
        setPixmap(with_round_corners(icon_pixmap(profile_icon_of(decoded, icon_dir_))));
}

QPixmap ProfileIconLabel::icon_pixmap(const QIcon& icon) const
{
    return icon.pixmap(QSize(icon_size_, icon_size_), devicePixelRatioF());
}

void ProfileIconLabel::paintEvent(QPaintEvent* event)
{
    if (undecoded_)
        decode(*std::exchange(undecoded_, std::nullopt));
    QLabel::paintEvent(event);
}

void ProfileIconLabel::decode(const std::string& value)
{
    // The default is shown at once, and the profile's own icon once the decoder hands it back: whatever its header
    // says, a picture that may come from another program is never decoded in the launcher, let alone on the window's
    // thread.
    setPixmap(with_round_corners(icon_pixmap(profile_icon_of({}, icon_dir_))));
    if (const auto request = profile_icon_request(value))
        IconQueue::instance().add(this, serial_, *request);
}

} // namespace brackwood
