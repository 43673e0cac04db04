// Measures a windowed program on an X display the way a user meets it:
// from start to the first picture in its window, its share of a processor
// (and the X server's) while it runs, its threads and peak memory, and the
// time from a key press to its exit.
//
//   window_probe [--seconds S] [--server-pid PID] [--key F1] -- PROGRAM ARG...
//
// The first picture is the first moment the window is mapped and shows a
// lit pixel in the band of the lowest credit line (the bottom eighth of the
// window, where the intro's second credit line stands). Processor time is
// summed over all threads from /proc/PID/task/*/schedstat. The key goes in
// through the XTEST extension (libXtst, loaded at run time) after the
// window was given the focus. One line of results goes to standard output.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of all threads of `pid`, in nanoseconds.
long long cpu_nanoseconds(pid_t pid)
{
    long long total = 0;
    std::string const tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(tasks + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (file >> ns)
            total += ns;
    }
    closedir(dir);
    return total;
}

std::string status_field(pid_t pid, char const* name)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(name, 0) == 0) {
            std::istringstream rest(line.substr(std::strlen(name)));
            std::string value;
            rest >> value;
            return value;
        }
    }
    return "?";
}

// A viewable window among the root's children whose process is `pid`
// (_NET_WM_PID) or, failing that, the first viewable one with a name.
std::optional<Window> find_window(Display* display, pid_t pid)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return std::nullopt;
    Atom const pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (pid_atom == None)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(
                display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
                == Success
            && data) {
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found = children[i];
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

bool shows_picture(Display* display, Window window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    int const top = attributes.height * 7 / 8;
    XImage* image = XGetImage(display, window, 0, top, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(attributes.height - top), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool lit = false;
    for (int y = 0; y < image->height && !lit; ++y) {
        for (int x = 0; x < image->width && !lit; ++x)
            lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    }
    XDestroyImage(image);
    return lit;
}

// Windows come and go while the program starts (SDL makes and drops a few);
// a request about one that has just gone is not an error here.
int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    pid_t server = 0;
    std::string key_name = "F1";
    int first = 1;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
        std::string const option = argv[first];
        if (option == "--seconds" && first + 1 < argc)
            seconds = std::atof(argv[++first]);
        else if (option == "--server-pid" && first + 1 < argc)
            server = static_cast<pid_t>(std::atoi(argv[++first]));
        else if (option == "--key" && first + 1 < argc)
            key_name = argv[++first];
        else
            return 2;
    }
    if (first + 1 >= argc)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_probe: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_error);
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    auto const fake_key = xtest ? reinterpret_cast<FakeKey>(dlsym(xtest, "XTestFakeKeyEvent")) : nullptr;
    if (!fake_key) {
        std::fprintf(stderr, "window_probe: no libXtst\n");
        return 1;
    }

    Clock::time_point const start = Clock::now();
    pid_t const child = fork();
    if (child == 0) {
        execvp(argv[first + 1], argv + first + 1);
        _exit(127);
    }

    std::optional<Window> window;
    double first_picture_ms = -1;
    while (milliseconds_since(start) < 10000) {
        if (!window)
            window = find_window(display, child);
        if (window && shows_picture(display, *window)) {
            first_picture_ms = milliseconds_since(start);
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "window_probe: the program ended early\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (first_picture_ms < 0) {
        std::fprintf(stderr, "window_probe: no picture within 10 s\n");
        kill(child, SIGKILL);
        return 1;
    }

    // Settle, then measure.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long long const own_before = cpu_nanoseconds(child);
    long long const server_before = server ? cpu_nanoseconds(server) : 0;
    Clock::time_point const measure_start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double const elapsed_ns = milliseconds_since(measure_start) * 1e6;
    double const own_percent = 100.0 * static_cast<double>(cpu_nanoseconds(child) - own_before) / elapsed_ns;
    double const server_percent
        = server ? 100.0 * static_cast<double>(cpu_nanoseconds(server) - server_before) / elapsed_ns : -1;
    std::string const threads = status_field(child, "Threads:");

    XSetInputFocus(display, *window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    KeyCode const code = XKeysymToKeycode(display, XStringToKeysym(key_name.c_str()));
    Clock::time_point const pressed = Clock::now();
    fake_key(display, code, True, CurrentTime);
    fake_key(display, code, False, CurrentTime);
    XFlush(display);
    int status = 0;
    rusage usage {};
    double exit_ms = -1;
    while (milliseconds_since(pressed) < 5000) {
        if (wait4(child, &status, WNOHANG, &usage) == child) {
            exit_ms = milliseconds_since(pressed);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (exit_ms < 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::printf("first_picture_ms=%.1f cpu_percent=%.2f server_cpu_percent=%.2f threads=%s peak_rss_kb=%ld "
                "key_to_exit_ms=%.1f exit_status=%d\n",
        first_picture_ms, own_percent, server_percent, threads.c_str(), usage.ru_maxrss, exit_ms,
        WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    XCloseDisplay(display);
    return exit_ms < 0 ? 1 : 0;
}
