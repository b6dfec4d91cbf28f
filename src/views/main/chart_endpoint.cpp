#include "views/main/chart_endpoint.h"

#include <string>

#include "views/grid/window_placement.h"

namespace duz::views {

ChartEndpoint::ChartEndpoint(duz::Store& store, duz::ChartWindow& window, QWidget* topLevel, QObject* parent,
                             const QString& title, const std::filesystem::path& dir)
    : QObject(parent), topLevel_(topLevel) {
  duz::wmcd::EndpointOptions options;
  options.dir = dir;
  // The link is made below; the handler reaches it only when a request arrives.
  duz::wmcd::ClaimResult r = duz::wmcd::Endpoint::claim(
      title.toStdString(),
      [this](const duz::wmcd::Message& m) -> std::optional<std::int64_t> {
        if (m.kind == duz::wmcd::Kind::foreground) {
          raiseTopLevel();
          return 0;
        }
        return link_->copydata_uke(m.dw_data, m.payload);
      },
      options);
  endpoint_ = std::move(r.endpoint);
  peer_ = std::make_unique<duz::CopydataPeer>(endpoint_.get(), std::string(duz::kPeerTitle), dir);
  link_ = std::make_unique<duz::ChartLink>(store, window, *peer_);
  if (!endpoint_) {
    statusText_ = r.status == duz::wmcd::ClaimResult::Status::title_in_use
                      ? QStringLiteral("「%1」は起動済み: チャート要求は受信しません").arg(title)
                      : QStringLiteral("チャートプログラムからの要求は受け付けません: %1")
                            .arg(QString::fromStdString(r.message));
    return;
  }
  // One notifier serves everything: connections, frames, replies and the deadline timer. It stays
  // enabled while a request is handled, so that requests arriving in the middle of a run or a
  // send are answered (and refused) at once instead of waiting.
  notifier_ = new QSocketNotifier(endpoint_->fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ChartEndpoint::serve);
}

ChartEndpoint::~ChartEndpoint() {
  // The notifier watches the endpoint's descriptor: it goes first.
  delete notifier_;
  notifier_ = nullptr;
}

void ChartEndpoint::serve() {
  if (endpoint_) endpoint_->serve();
}

void ChartEndpoint::raiseTopLevel() {
  if (topLevel_) bring_forward(*topLevel_->window());
  Q_EMIT raisedByPeer();
}

}  // namespace duz::views
