// tumbleguard-backend: the local stand-in for the game's backend, on 127.0.0.1 only.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "dev_backend/BackendServer.h"
#include "dev_backend/ScoreStore.h"

namespace {

// More than this many --fault options end the start with exit code 2; exactly 64 still pass.
constexpr std::size_t kMaxFaultArguments = 64;
constexpr std::size_t kMaxAdUnitArguments = 256;

// A variable that is set but empty counts as unset. With neither XDG_DATA_HOME nor HOME the path
// is relative, so the data lands under the working directory.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tumbleguard-backend";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local/share/tumbleguard-backend";
}

// Read once at start only to name a mistyped file at once; served afresh on each request.
std::optional<std::string> UnreadableFile(const std::string& file) {
    // The error_code overload does not throw: a missing path merely counts as no folder, and the
    // open below then supplies the reason.
    std::error_code ec;
    // Asked first because opening a folder for reading can succeed on Linux and fail only at the
    // first read.
    if (std::filesystem::is_directory(file, ec)) return "a folder, not a file";
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::string("cannot be read: ") + std::strerror(errno);
    // Opening reads nothing yet, so one byte is fetched to bring out read errors. An empty file
    // only reaches its end, which does not set bad(), and passes.
    in.peek();
    if (in.bad()) return std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
}

// Hands the code back so that a caller can report and leave in one return statement.
int Fail(const std::string& line, int code) {
    std::fprintf(stderr, "tumbleguard-backend: %s\n", line.c_str());
    return code;
}

// The file first, then each --ad-unit over it; the first problem, naming its option, or empty.
std::string ReadAdUnits(const std::string& configFile, const std::vector<std::string>& unitArgs,
                        dev_backend::AdUnitTable& table) {
    // The table is changed in place, so after an error it may already hold the units applied
    // before it; main then exits without using it.
    if (!configFile.empty()) {
        const std::string where = "--ads-config " + configFile + ": ";
        if (auto why = UnreadableFile(configFile)) return where + *why;
        std::error_code ec;
        // Checked before the text is loaded into memory. When the size cannot be determined,
        // file_size returns the largest possible value, so such a file is refused here too.
        if (std::filesystem::file_size(configFile, ec) > dev_backend::kMaxAdsConfigBytes)
            return where + "larger than " + std::to_string(dev_backend::kMaxAdsConfigBytes / 1024) + " KiB";
        std::ifstream in(configFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (auto error = dev_backend::ApplyAdsConfig(table, text.str()); !error.empty()) return where + error;
    }
    if (unitArgs.size() > kMaxAdUnitArguments)
        return "--ad-unit: at most " + std::to_string(kMaxAdUnitArguments) + " of them";
    for (const auto& arg : unitArgs)
        if (auto error = dev_backend::ApplyAdUnitArgument(table, arg); !error.empty())
            return "--ad-unit " + arg + ": " + error;
    return {};
}

}  // namespace

// Options and input files are checked before anything is created on disk or a thread is started,
// and a problem there exits with 2. A failing data folder, database or server start exits with 1,
// help and a normal stop with 0.
int main(int argc, char** argv) {
    dev_backend::BackendSettings settings;
    std::string dataDir, mediaDir, gddFile, assetsDir = TG_BACKEND_ASSETS_DIR;
    std::vector<std::string> faultArgs, adUnitArgs;
    std::string adsConfig;
    // Optional so that an explicit seed of 0 differs from no seed at all.
    std::optional<std::uint64_t> adsSeed;
    CLI::App app{
        "Local development backend of Tumbleguard: configuration, scores, device ids, test ads, fault "
        "modes."};
    app.add_option("--port", settings.port, "Port of 127.0.0.1 to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535));
    app.add_flag("--http", settings.http, "Plain HTTP instead of HTTPS");
    app.add_option("--data-dir", dataDir, "Database and certificates (default: XDG data home)");
    app.add_option("--assets", assetsDir, "Folder of the configuration documents (games/<id>.json)");
    app.add_option("--media-dir", mediaDir,
                   "The ads' test media, made there when missing (default: DATA_DIR/media)");
    app.add_option("--ffmpeg", settings.ffmpeg, "The ffmpeg program that makes the test media");
    app.add_option("--gdd", gddFile, "Serve FILE as the configuration document of game 5");
    app.add_option("--fault", faultArgs,
                   "PATH=MODE, repeatable: none, down, status=NNN, garbage, truncated, "
                   "slow=MS, hang");
    app.add_option("--ad-unit", adUnitArgs,
                   "UNIT=key:value,..., repeatable: the development ad network's settings of a unit (* for "
                   "the default): fill, latency_ms, mode, message, creative");
    app.add_option("--ads-config", adsConfig,
                   "JSON file of ad unit settings: {\"default\":{...},\"units\":{\"<id>\":{...}}}");
    app.add_option("--ads-seed", adsSeed, "Seed of the ad network's fill draws (default: random)");
    try {
        // CallForHelp derives from ParseError, so its handler has to come first; otherwise --help
        // would end as an error with code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app.help().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        return Fail(std::string(e.what()) + " (see --help)", 2);
    }
    if (faultArgs.size() > kMaxFaultArguments)
        return Fail("--fault: at most " + std::to_string(kMaxFaultArguments) + " of them", 2);
    for (const auto& arg : faultArgs) {
        auto fault = dev_backend::ParseFaultArgument(arg);
        if (!fault) return Fail("--fault " + arg + ": not PATH=MODE with a known mode", 2);
        settings.faults.push_back(*fault);
    }
    if (auto error = ReadAdUnits(adsConfig, adUnitArgs, settings.adUnits); !error.empty())
        return Fail(error, 2);
    std::random_device entropy;
    // random_device yields 32 bits per call, so two draws fill the 64: draws of 1 and 2 give
    // 0x100000002, or 0x200000001 if evaluated the other way round.
    settings.adsSeed = adsSeed ? *adsSeed : (std::uint64_t{entropy()} << 32) ^ entropy();
    settings.dataDir = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
    settings.assetsDir = assetsDir;
    // Needs dataDir settled above: --data-dir /tmp/b alone gives /tmp/b/media.
    settings.mediaDir = mediaDir.empty() ? settings.dataDir / "media" : std::filesystem::path(mediaDir);
    if (!gddFile.empty()) {
        if (auto why = UnreadableFile(gddFile)) return Fail("--gdd " + gddFile + ": " + *why, 2);
        settings.gddFile = gddFile;
    }

    std::error_code ec;
    // Creates missing parents as well; a folder that already exists is no error.
    std::filesystem::create_directories(settings.dataDir, ec);
    if (ec) return Fail(settings.dataDir.string() + ": " + ec.message(), 1);

    // Handled by a thread of our own; blocked before any other thread starts so all inherit it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // A stop signal arriving during startup stays pending until the thread below waits for it, so
    // it takes effect only once the server has started.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client gone mid-answer must not kill the server.
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    // Declared before the server, which is built on it, and therefore destroyed after it.
    auto store = dev_backend::ScoreStore::Open(settings.dataDir / "backend.db", error);
    if (!store) return Fail(error, 1);
    dev_backend::BackendServer server(settings, *store);
    if (!server.Start(error)) return Fail(error, 1);

    // Detached because sigwait returns only on a signal, so joining could block the exit forever.
    // It takes a single signal; later ones stay blocked and do not cut the shutdown short.
    std::thread([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.RequestStop();
    }).detach();

    std::printf("backend url=%s probe=%s\n", server.BaseUrl().c_str(), server.ProbeUrl().c_str());
    // Output to a pipe is buffered in full, so without the flush a script waiting for this line
    // might not see it while the server runs.
    std::fflush(stdout);
    server.Run();
    return 0;
}
