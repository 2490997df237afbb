// The host on Qt: answers on the Qt UI thread in order, and the texture view painting a plug-in's
// texture on frame-available.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include "nimbra_host/method_channel.h"
#include "qt_host.h"
#include "texture_view.h"

using namespace nimbra::host;

namespace {

// Runs the event loop while it waits, since the answers and frames awaited here are delivered on
// this very thread and a plain sleep would hold them back. The last call to done() decides the
// result, so a condition met during the final pass still counts after the time is up.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

class QtHostTest : public ::testing::Test {
 protected:
  // loadPlugin returns an empty string on success and the error text otherwise; a failed assertion
  // here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(host.loadPlugin(NIMBRA_TEST_PLUGIN), QString()); }
  QtHost host;
};

}  // namespace

TEST_F(QtHostTest, AnswersArriveOnTheUiThreadInTheOrderTheyArose) {
  MethodChannel channel(host.messenger(), "host_test");
  std::vector<std::string> order;
  bool on_ui_thread = true;
  auto record = [&](std::string tag) {
    // tag is copied because it is gone once record returns, while order and on_ui_thread are
    // shared by reference. An error answer would add nothing to order, so the wait would time out.
    return std::make_unique<MethodResultFunctions>(
        [&, tag](const EncodableValue&) {
          on_ui_thread = on_ui_thread && QThread::currentThread() == qApp->thread();
          order.push_back(tag);
        },
        nullptr, nullptr);
  };
  // Asked first but answered last: the plug-in holds this one for 100 ms on a worker and answers
  // the echoes inside its handler. So order[0] to order[19] are the echoes and order[20] is
  // "slow".
  channel.InvokeMethod("later", int32_t{100}, record("slow"));
  for (int i = 0; i < 20; ++i) channel.InvokeMethod("echo", i, record("fast" + std::to_string(i)));
  ASSERT_TRUE(WaitFor([&] { return order.size() == 21; }));
  EXPECT_TRUE(on_ui_thread);
  EXPECT_EQ(order.front(), "fast0");
  EXPECT_EQ(order[19], "fast19");
  EXPECT_EQ(order.back(), "slow");
}

TEST_F(QtHostTest, MissingPluginIsReported) {
  QtHost other;
  QString error = other.loadPlugin("/nonexistent/libnimbra_p2p_plugin.so");
  EXPECT_TRUE(error.contains("/nonexistent/libnimbra_p2p_plugin.so")) << error.toStdString();
}

TEST_F(QtHostTest, TextureViewPaintsTheTextureIntoASixteenByNineBox) {
  TextureView view(&host);
  view.resize(320, 240);  // taller than 16:9: black bars above and below
  QSignalSpy shown(&view, &TextureView::frameShown);

  int64_t id = 0;
  MethodChannel(host.messenger(), "host_test")
      .InvokeMethod("makeTexture", EncodableMap{{"width", int32_t{64}}, {"height", int32_t{36}}},
                    std::make_unique<MethodResultFunctions>(
                        [&](const EncodableValue& v) { id = v.AsInteger().value_or(-1); }, nullptr, nullptr));
  // A non-integer answer sets id to -1, which ends this wait too.
  ASSERT_TRUE(WaitFor([&] { return id != 0; }));
  view.setTextureId(id);
  // The mark made while the view had no id is not for it; ask for a new one.
  MethodChannel(host.messenger(), "host_test").InvokeMethod("markFrame", EncodableValue(id));
  ASSERT_TRUE(WaitFor([&] { return shown.count() > 0; }));
  EXPECT_EQ(view.picture().size(), QSize(64, 36));

  // Full width gives a height of 320 * 9 / 16 = 180, and the remaining 60 rows split into bars of
  // 30.
  EXPECT_EQ(view.pictureRect(), QRect(0, 30, 320, 180));
  QImage painted = view.grab().toImage();
  EXPECT_EQ(QColor(painted.pixel(160, 10)), QColor(Qt::black));    // bar above
  // The 64x36 picture is scaled by 5, so x = 80 falls on texture column 16, clear of the special
  // first column and of the colour change at x = 160.
  EXPECT_EQ(QColor(painted.pixel(80, 120)), QColor(Qt::red));      // left half
  EXPECT_EQ(QColor(painted.pixel(240, 120)), QColor(Qt::blue));    // right half
  EXPECT_EQ(QColor(painted.pixel(160, 230)), QColor(Qt::black));   // bar below
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
