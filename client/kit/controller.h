#pragma once

#include <QObject>

// A screen's controller: owns the screen's observable state (Qt properties and signals) and
// decides; its view only shows. The registry calls the hooks: onInit when the controller is made,
// onReady once the event loop has run after that, onClose just before it is deleted.
class Controller : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~Controller() override;

  virtual void onInit() {}
  virtual void onReady() {}
  virtual void onClose() {}
};
