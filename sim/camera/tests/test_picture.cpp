// The demo cameras' pictures: their colour survives the encoder, the label and the clock are drawn,
// and the picture changes from frame to frame and from second to second.
#include "media.h"
#include "picture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <vector>

namespace {

struct Image {
    int w, h;
    std::vector<uint8_t> y, u, v;
    explicit Image(int width, int height)
        : w(width), h(height), y(size_t(w * h)), u(size_t(w * h / 4)), v(size_t(w * h / 4)) {}
    void draw(const camsim::Look& look, int64_t t, std::time_t now) {
        camsim::drawLook(look, t, now, {y.data(), w, w, h}, {u.data(), w / 2, w / 2, h / 2},
                         {v.data(), w / 2, w / 2, h / 2});
    }
};

uint8_t median(std::vector<uint8_t> p) {
    std::nth_element(p.begin(), p.begin() + long(p.size() / 2), p.end());
    return p[p.size() / 2];
}

TEST(CameraPicture, ColourLabelClockAndMotionAreDrawn) {
    const camsim::Look look{0x2050E0, "FRONT DOOR"};
    uint8_t ey, eu, ev;
    camsim::rgbToYuv(look.rgb, ey, eu, ev);
    Image a(640, 360), b(640, 360), c(640, 360);
    a.draw(look, 0, 1000);
    b.draw(look, 1, 1000);
    c.draw(look, 0, 1001);
    EXPECT_EQ(median(a.y), ey);
    EXPECT_EQ(median(a.u), eu);
    EXPECT_EQ(median(a.v), ev);
    // The label's box at the top left holds black and white dots; a row in the middle does not.
    auto count = [&](const Image& im, int y0, int y1, uint8_t value) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < im.w / 2; ++x) n += im.y[size_t(y * im.w + x)] == value;
        return n;
    };
    EXPECT_GT(count(a, 0, 60, 235), 200);
    EXPECT_GT(count(a, 0, 60, 16), 200);
    EXPECT_EQ(count(a, 170, 190, 235), 0);
    EXPECT_NE(a.y, b.y) << "the block moves every frame";
    // Only the clock (bottom left) differs between two seconds of the same frame.
    ASSERT_NE(a.y, c.y);
    for (int y = 0; y < 360 - 70; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(a.y[size_t(y * 640 + x)], c.y[size_t(y * 640 + x)]) << x << "," << y;
}

TEST(CameraPicture, ColourSurvivesEncodingAndDecoding) {
    for (int rgb : {0xDC2828, 0x28B43C, 0xE6BE28}) {
        SCOPED_TRACE(rgb);
        camsim::VideoEncoder enc(camsim::kCodecH264, 320, 180, 5, {rgb, "X"});
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool decoded = false;
        for (int i = 0; i < 10 && !decoded; ++i) {
            for (auto& p : enc.encode()) {
                pkt->data = p.data.data();
                pkt->size = int(p.data.size());
                ASSERT_EQ(avcodec_send_packet(ctx, pkt), 0);
                if (avcodec_receive_frame(ctx, frame) == 0) decoded = true;
            }
        }
        ASSERT_TRUE(decoded);
        uint8_t ey, eu, ev;
        camsim::rgbToYuv(rgb, ey, eu, ev);
        // The centre of the picture is background.
        const int cx = frame->width / 2, cy = frame->height / 2;
        EXPECT_NEAR(frame->data[0][cy * frame->linesize[0] + cx], ey, 6);
        EXPECT_NEAR(frame->data[1][cy / 2 * frame->linesize[1] + cx / 2], eu, 6);
        EXPECT_NEAR(frame->data[2][cy / 2 * frame->linesize[2] + cx / 2], ev, 6);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
    }
}

}  // namespace
