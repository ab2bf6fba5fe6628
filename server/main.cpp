// abrinak-devserver: the local backend of the Abrinak drive client.
#include "app.h"
#include "connection.h"
#include "seed.h"
#include "store.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <pthread.h>
#include <thread>

using namespace devserver;

int main(int argc, char **argv) {
  // Buffers of a connection or a transfer (a MiB or so) are mapped and unmapped on their own, so
  // that memory goes back when they end; otherwise the allocator raises this threshold as it
  // sees them freed and keeps them in its per-thread arenas, and the server grows under load.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Hundreds of workers would each get an arena of their own, each keeping what it once held.
  mallopt(M_ARENA_MAX, 8);
  Options opt = parse_options(argc, argv);

  // Signals are taken by one thread that stops the server; every other thread has them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    App app(opt);
    create_schema(app.db);
    app.db.watch_changes();
    const auto demo = prepare_demo_account(app);
    if (const auto swept = sweep_unnamed_blobs(app))
      std::cerr << "removed " << swept << " stored files that no entry names (left by an interrupted run)\n";

    // Timeouts and limits of a connection live in the connection layer (connection.h). As many
    // requests run at once as the machine has processors; more workers only stand in for ones
    // that wait (for a client, for the writer), up to --threads.
    const size_t processors = std::max(2u, std::thread::hardware_concurrency());
    GuardedServer srv(processors, static_cast<size_t>(opt.threads));
    srv.set_keep_alive_max_count(1000);
    srv.set_tcp_nodelay(true);
    register_auth_routes(app);
    register_entry_routes(app);
    register_sharing_routes(app);
    register_misc_routes(app);
    register_file_routes(app, srv);
    app.install(srv);
    register_site_routes(app, srv);

    int port = opt.port;
    if (port == 0) {
      port = srv.bind_to_any_port(opt.host);
      if (port <= 0) throw std::runtime_error("cannot listen on " + opt.host);
    } else if (!srv.bind_to_port(opt.host, port)) {
      throw std::runtime_error("cannot listen on " + opt.host + ":" + std::to_string(port));
    }
    srv.widen_backlog(512);
    const bool v6 = opt.host.find(':') != std::string::npos;
    app.base_url = "http://" + (v6 ? "[" + opt.host + "]" : opt.host) + ":" + std::to_string(port);

    std::cerr << "data folder: " << app.data_dir.string() << "\n"
              << "demo account: " << demo.email << " / " << demo.password << " (mobile " << demo.mobile << ")\n"
              << "second account: " << demo.other_email << " / " << demo.password << "\n"
              << "one-time codes: " << (opt.otp_code ? "fixed " + *opt.otp_code : std::string("printed here when sent"))
              << "\n";
    if (opt.drop_after_bytes) std::cerr << "testing: downloads drop after " << *opt.drop_after_bytes << " bytes once per file\n";
    std::cerr.flush();
    if (!opt.port_file.empty()) {
      const auto tmp = opt.port_file + ".tmp";
      std::ofstream(tmp) << port;
      std::filesystem::rename(tmp, opt.port_file);
    }
    std::cout << "abrinak-devserver listening on " << app.base_url << std::endl;

    std::thread stopper([&srv, stop_signals] {
      int sig = 0;
      sigwait(&stop_signals, &sig);
      srv.stop();
    });
    srv.listen_after_bind();
    // listen returns on its own only on failure; wake the signal thread so it can end.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    std::cerr << "abrinak-devserver stopped" << std::endl;
  } catch (const std::exception &e) {
    std::cerr << "abrinak-devserver: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
