// The progress popup of a run's branch stage: no border, always on top, centred on the main
// window, with the stop and pause buttons and the two counters the branch stage rewrites.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "population/store.h"

namespace duz::views {

class TForm5 : public QWidget {
  Q_OBJECT
 public:
  // Creating the popup clears the run's stop and pause requests in store.
  explicit TForm5(duz::Store& store, QWidget* parent = nullptr);

  QFrame* Panel1;
  QPushButton* Button1;  // stop
  QPushButton* Button2;  // pause, and resume while paused
  QLabel* Label1;
  QLabel* Label7;   // houses made
  QLabel* Label2;
  QLabel* Label11;  // persons made

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  duz::Store& store_;
};

}  // namespace duz::views
