// The render floor: the least GL work that turns an I420 picture into 1280 x 720 RGBA in memory
// (three plane uploads, one draw with the same shader into a framebuffer object, one read-back),
// with nothing around it. Prints the seconds per frame.
// clang-format off
#include <glad/gl.h>
#include <GLFW/glfw3.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <vector>

#include "QV_VideoCodec.h"
#include "stream_file.h"

namespace {

// Positions are already in clip space and pass through unchanged. Locations 0 and 1 must match the
// attribute pointers set in main.
const char* kVertex = R"(#version 330 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoord;
out vec2 TexCoord;
void main() { gl_Position = vec4(aPos, 1.0); TexCoord = aTexCoord; }
)";
// Converts YUV to RGB with the chroma offset of 0.5 folded into the constants: 0.7011 is 1.4022 /
// 2, 0.8855 is 1.771 / 2 and 0.53005 is (0.3456 + 0.7145) / 2. With y, u and v all at 0.5 the
// offsets cancel and each channel comes out as 0.5, a neutral grey.
const char* kFragment = R"(#version 330 core
precision mediump float;
in vec2 TexCoord;
out vec4 FragColor;
uniform sampler2D textureY;
uniform sampler2D textureU;
uniform sampler2D textureV;
void main() {
  mediump float y = texture(textureY, TexCoord).r;
  mediump float u = texture(textureU, TexCoord).r;
  mediump float v = texture(textureV, TexCoord).r;
  FragColor = vec4(clamp(y + 1.4022 * v - 0.7011, 0.0, 1.0),
                   clamp(y - 0.3456 * u - 0.7145 * v + 0.53005, 0.0, 1.0),
                   clamp(y + 1.771 * u - 0.8855, 0.0, 1.0), 1.0);
}
)";

GLuint shader(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  StreamFile s = readStreamFile(argv[1]);
  const int frames = std::atoi(argv[2]);
  // Room for one 3840 x 2160 I420 picture, 12441600 bytes, plus 128 spare. Its size is passed to
  // the decoder in len.
  std::vector<uint8_t> pic(3840 * 2160 * 3 / 2 + 128);
  QVVideoDecoder* dec = nullptr;
  QVVideo_CreateDecoder(s.codec == 3 ? QVVIDEO_CODEC_H265 : QVVIDEO_CODEC_H264, &dec);
  uint32_t len = static_cast<uint32_t>(pic.size());
  int32_t w = s.width, h = s.height;
  // Only the first access unit is decoded, so it must give a picture without any later data. That
  // one picture is then drawn for every frame, which keeps decoding out of the timing.
  if (QVVideo_Decode(dec, s.units[0].data.data(), 0, static_cast<int32_t>(s.units[0].data.size()),
                     pic.data(), 0, &len, &w, &h) <= 0)
    return 1;
  QVVideo_DestroyDecoder(&dec);

  glfwInit();
  // The window exists only to provide a GL context; drawing goes to the framebuffer object.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  GLFWwindow* win = glfwCreateWindow(1280, 720, "floor", nullptr, nullptr);
  if (!win) return 1;
  glfwMakeContextCurrent(win);
  // The context must be current before this call, which looks up the GL functions used from here
  // on.
  gladLoadGL(glfwGetProcAddress);

  GLuint prog = glCreateProgram();
  glAttachShader(prog, shader(GL_VERTEX_SHADER, kVertex));
  glAttachShader(prog, shader(GL_FRAGMENT_SHADER, kFragment));
  glLinkProgram(prog);
  glUseProgram(prog);
  // glUniform1i acts on the program in use, so glUseProgram has to come first. The values 0, 1 and
  // 2 are the texture units that frame binds the Y, U and V planes to.
  glUniform1i(glGetUniformLocation(prog, "textureY"), 0);
  glUniform1i(glGetUniformLocation(prog, "textureU"), 1);
  glUniform1i(glGetUniformLocation(prog, "textureV"), 2);
  // Each vertex is x, y, z and then the texture coordinate. The picture's first row lies at
  // texture coordinate 0, which is mapped to the bottom edge; glReadPixels starts at the bottom
  // row, so rgba begins with the picture's first row.
  const float quad[] = {1, 1, 0, 1, 1, 1, -1, 0, 1, 0, -1, -1, 0, 0, 0, -1, 1, 0, 0, 1};
  const unsigned idx[] = {0, 1, 3, 1, 2, 3};
  GLuint vao, vbo, ebo;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ebo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
  // A vertex is five floats, 20 bytes, and its texture coordinate starts after three of them, at
  // byte 12.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(1);
  GLuint tex[3];
  glGenTextures(3, tex);
  for (GLuint t : tex) {
    glBindTexture(GL_TEXTURE_2D, t);
    // The default minifying filter needs mipmaps. Only level 0 is uploaded, so without this
    // setting the textures would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  GLuint fbo, rb;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1280, 720);
  // Stays bound from here on, so both the draw and the read-back use the 1280 x 720 renderbuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  glViewport(0, 0, 1280, 720);
  // Rows are tightly packed. With the default alignment of 4, a chroma row of 683 bytes would be
  // read as 684 and each following row would shift.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> rgba(1280 * 720 * 4);
  const size_t luma = static_cast<size_t>(w) * h;
  // V follows Y and a quarter-size U. For 1920 x 1080, U starts at byte 2073600 and V at 2592000.
  const uint8_t* planes[3] = {pic.data(), pic.data() + luma, pic.data() + luma * 5 / 4};

  auto frame = [&] {
    for (int i = 0; i < 3; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, tex[i]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, i ? w / 2 : w, i ? h / 2 : h, 0, GL_RED, GL_UNSIGNED_BYTE, planes[i]);
    }
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    // Reading into client memory waits until the draw has finished, so the timed loop includes the
    // GPU's work and not just the queuing of commands.
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  };
  // Five untimed frames keep first-use costs in the driver out of the measurement.
  for (int i = 0; i < 5; ++i) frame();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  glfwDestroyWindow(win);
  glfwTerminate();
  std::printf("%.6f\n", secs / frames);
  return 0;
}
