// The main window's end of the link with the chart program: it holds the window title
// "duzavuru" on the copydata transport from the start, serves the requests that arrive through one
// socket notifier, and sends the house chart text. The window itself is reached through
// duz::ChartWindow, which the main window implements.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "chartlink/chart_link.h"
#include "platform/copydata.h"

namespace duz {
class Store;
}  // namespace duz

namespace duz::views {

class ChartEndpoint : public QObject {
  Q_OBJECT
 public:
  // Claims the title at once. topLevel is the window brought to the foreground when the chart
  // program asks for it. When the title is taken (a second instance), the program still sends
  // but cannot receive; statusText() then says so.
  ChartEndpoint(duz::Store& store, duz::ChartWindow& window, QWidget* topLevel, QObject* parent = nullptr,
                const QString& title = QString::fromUtf8(duz::kOwnTitle.data(),
                                                         static_cast<qsizetype>(duz::kOwnTitle.size())),
                const std::filesystem::path& dir = duz::wmcd::runtime_dir_path());
  ~ChartEndpoint() override;

  // Whether this program holds its title and so receives the chart program's requests.
  bool claimed() const { return endpoint_ != nullptr; }
  // For the status bar: empty when the title is held, else why requests cannot arrive.
  const QString& statusText() const { return statusText_; }

  // The "分家CAD" button.
  void sousinn_cadClick() { link_->sousinn_cadClick(); }
  duz::ChartLink& link() { return *link_; }

 Q_SIGNALS:
  // The chart program asked for this program's window; it has been raised and activated.
  void raisedByPeer();

 private:
  void serve();
  void raiseTopLevel();

  QPointer<QWidget> topLevel_;
  std::unique_ptr<duz::wmcd::Endpoint> endpoint_;
  std::unique_ptr<duz::CopydataPeer> peer_;
  std::unique_ptr<duz::ChartLink> link_;
  QSocketNotifier* notifier_ = nullptr;
  QString statusText_;
};

}  // namespace duz::views
