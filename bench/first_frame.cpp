// The time from the start of a program to its window on the X display, and to the first
// frame painted into it: runs the program given after "--" and watches the display (no
// window manager, a root window of black, Xvfb -br) until a top-level window titled TITLE
// is viewable, then until a pixel of it is other than black (the window is unpainted up to
// then: the X server shows it black). Prints the program's process id and the two times in
// milliseconds, and leaves the program running.
//
//   first_frame TITLE -- PROGRAM ARGS...
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string Title(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t utf8) {
  const Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, utf8, 0, 256), nullptr),
      &std::free);
  if (!r)
    return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// The viewable top-level window titled `title`, if there is one now.
std::optional<xcb_window_t> Find(xcb_connection_t* c, xcb_window_t root, const std::string& title,
                                 xcb_atom_t name, xcb_atom_t utf8) {
  const Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
  if (!tree)
    return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
        &std::free);
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && Title(c, children[i], name, utf8) == title)
      return children[i];
  }
  return std::nullopt;
}

// Whether any pixel of three rows across `w` (at a quarter, half and three quarters of its
// height) is other than black.
bool Painted(xcb_connection_t* c, xcb_window_t w) {
  const Reply<xcb_get_geometry_reply_t> g(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
  if (!g)
    return false;
  for (const int y : {g->height / 4, g->height / 2, g->height * 3 / 4}) {
    const Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0,
                                          static_cast<std::int16_t>(y), g->width, 1, ~0u),
                            nullptr),
        &std::free);
    if (!image)
      continue;
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    for (int i = 0; i < length; ++i) {
      // Z pixmaps of depth 24 carry a byte of padding per pixel.
      if (i % 4 != 3 && data[i] != 0)
        return true;
    }
  }
  return false;
}

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: first_frame TITLE -- PROGRAM ARGS...\n");
    return 2;
  }
  const std::string title = argv[1];
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "first_frame: no X display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t name = Atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // The program outlives this watcher: it keeps none of the watcher's output open.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  const Clock::time_point deadline = start + std::chrono::seconds(30);
  std::optional<xcb_window_t> window;
  std::optional<Clock::time_point> mapped;
  int status = 0;
  while (Clock::now() < deadline) {
    if (!window) {
      window = Find(c, root, title, name, utf8);
      if (window)
        mapped = Clock::now();
    }
    if (window && Painted(c, *window)) {
      std::printf("%d %.1f %.1f\n", static_cast<int>(child), Ms(start, *mapped),
                  Ms(start, Clock::now()));
      xcb_disconnect(c);
      return 0;
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "first_frame: the program ended (status %d)\n", status);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::fprintf(stderr, "first_frame: no painted window titled %s\n", title.c_str());
  return 1;
}
