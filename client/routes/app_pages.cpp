/*
 * Ties the login and home paths to a function that builds the view and another that sets up what
 * it depends on; home also sets up the camera and alert tabs.
 */
#include "routes/app_pages.h"

#include "ui/alert/alert_tab.h"
#include "ui/camera/camera_ports_live.h"
#include "ui/home/home_view.h"
#include "ui/login/login_view.h"

QList<RoutePage> AppPages::routes() {
  return {
      RoutePage{login, [] { return new LoginView; }, [] { LoginBinding::dependencies(); }},
      RoutePage{home, [] { return new HomeView; }, [] {
                   HomeBinding::dependencies();
                   CameraBinding::dependencies();
                   AlertTab::plug();
                 }},
  };
}
