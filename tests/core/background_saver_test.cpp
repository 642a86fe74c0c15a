#include "tarvelune/core/background_saver.hpp"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/internal/save_manager_access.hpp"
#include "tarvelune/core/plant_codec.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using core::Mapping;
using core::Plante;
using core::json::Value;
using support::read_file;

const char* const NAMES[] = {"Tournesol", "", "Rose tr\xC3\xA9mi\xC3\xA8re", "\"quoted\"\n\\", "\xF0\x9F\x8C\xBB", "\x7F\x01"};

Value random_score(std::mt19937& random) {
    switch (random() % 7) {
        case 0: return Value(100.0);
        case 1: return Value(static_cast<int>(random() % 200) - 50);
        case 2: return Value::integer("123456789012345678901234567890");
        case 3: return Value(std::ldexp(static_cast<double>(random()), -static_cast<int>(random() % 60)));
        case 4: return Value(std::numeric_limits<double>::quiet_NaN());
        case 5: return Value(-std::numeric_limits<double>::infinity());
        default: return Value(-0.0);
    }
}

// Another game's codec for a key of its own: a count kept as text.
void register_count_codec(core::SaveManager& manager) {
    manager.register_codec(
        "compte", [](const std::any& v) { return Value(std::to_string(std::any_cast<int>(v))); },
        [](const Value& v) -> std::any { return std::stoi(v.as_string()); });
}

// Random plantings, scores and codecs, saved on the saver thread from a list it reads while
// more is planted, several saves at once at times: each finished file must be byte for byte
// what the plain synchronous save of a copy of the same farm writes.
TEST(BackgroundSaver, WritesWhatThePlainSaveWritesWhateverTheSequence) {
    support::ScratchDir dir;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        core::SaveManager fast(dir / "fast/historique.json");
        core::SaveManager plain(dir / "plain/historique.json");
        core::internal::write_options(fast).sync = core::internal::write_options(plain).sync = false;
        core::BackgroundSaver saver(fast);
        core::PlantList plantes;
        std::vector<Plante> copy;
        Value score(100.0);
        bool counted = false;
        int count = 0;

        for (int step = 0; step < 120; ++step) {
            const int planted = static_cast<int>(random() % (step % 25 == 0 ? 3000 : 3));
            for (int i = 0; i < planted; ++i) {
                Plante p({static_cast<int>(random() % 30) - 10, static_cast<int>(random() % 2000000) - 1000000});
                p.nom = NAMES[random() % std::size(NAMES)];
                copy.push_back(p);
                plantes.push_back(p);
            }
            if (random() % 5 == 0) score = random_score(random);
            if (random() % 20 == 0) {
                // Codecs change only between saves.
                saver.wait();
                if (random() % 2 == 0) {
                    register_count_codec(fast);
                    register_count_codec(plain);
                    counted = true;
                } else {
                    fast.register_codec("plantes", core::plant_encoder(), core::plant_decoder());  // starts over
                }
            }
            ++count;
            Mapping data;
            data.emplace_back("score_eco", score);
            data.emplace_back("plantes", plantes.view());
            if (counted) data.emplace_back("compte", count);
            saver.save(data);
            if (random() % 4 != 0) continue;  // the next save may merge with this one

            ASSERT_TRUE(saver.wait());
            data[1].second = std::cref(copy);
            plain.save(data);
            ASSERT_EQ(read_file(fast.filepath), read_file(plain.filepath));
        }
        ASSERT_TRUE(saver.finish());
        EXPECT_TRUE(saver.take_failures().empty());
    }
}

// Holds the first save in its encoder until let go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    int saves = 0;
};

TEST(BackgroundSaver, SavesAskedForWhileOneIsWrittenAreMergedIntoTheLast) {
    support::ScratchDir dir;
    core::SaveManager manager(dir / "historique.json");
    core::internal::write_options(manager).sync = false;
    Gate gate;
    manager.register_codec(
        "n",
        [&gate](const std::any& v, core::json::Writer& out) {
            std::unique_lock lock(gate.mutex);
            ++gate.saves;
            gate.entered = true;
            gate.changed.notify_all();
            gate.changed.wait(lock, [&] { return gate.open; });
            out.integer(std::any_cast<int>(v));
        },
        [] { return std::unique_ptr<core::ValueReader>(); });
    core::BackgroundSaver saver(manager);
    const auto data = [](int n) {
        Mapping m;
        m.emplace_back("n", n);
        return m;
    };
    saver.save(data(1));
    {
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    for (int n = 2; n <= 6; ++n) saver.save(data(n));  // while the first is being written
    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    EXPECT_TRUE(saver.finish());
    EXPECT_EQ(gate.saves, 2);
    EXPECT_EQ(read_file(manager.filepath), "{\n    \"n\": 6\n}");
}

TEST(BackgroundSaver, AFailedSaveIsKeptForTheCallerOnceAndTheNextOneTriesAgain) {
    support::ScratchDir dir;
    core::SaveManager manager(dir / "data/historique.json");
    const std::string old = "{\n    \"plantes\": []\n}";
    support::write_file(manager.filepath, old);
    core::BackgroundSaver saver(manager);
    core::PlantList plantes;
    plantes.emplace_back(core::GridPos{1, 2});
    Mapping data;
    data.emplace_back("plantes", plantes.view());

    core::internal::write_options(manager).fault = core::internal::WriteFault{core::internal::WriteStep::rename, EXDEV};
    saver.save(data);
    EXPECT_FALSE(saver.wait());
    const std::vector<std::string> failures = saver.take_failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].starts_with(manager.filepath.string() + ": cannot rename ")) << failures[0];
    EXPECT_TRUE(failures[0].ends_with(": Invalid cross-device link")) << failures[0];
    EXPECT_TRUE(saver.take_failures().empty());
    EXPECT_EQ(read_file(manager.filepath), old);
    EXPECT_EQ(support::entries(manager.filepath.parent_path()), std::vector<std::string>{"historique.json"});

    core::internal::write_options(manager).fault.reset();
    saver.save(data);
    EXPECT_TRUE(saver.finish());
    EXPECT_NE(read_file(manager.filepath), old);
    EXPECT_TRUE(saver.take_failures().empty());
}

// Once another program changed the save, the saves go to a conflicting copy: safe, but not where
// the next start reads them, so neither they nor any later one counts as written.
TEST(BackgroundSaver, SavesToAConflictingCopyDoNotCountAsWritten) {
    support::ScratchDir dir;
    core::SaveManager manager(dir / "data/historique.json");
    core::internal::write_options(manager).sync = false;
    const std::string old = "{\n    \"plantes\": []\n}";
    support::write_file(manager.filepath, old);
    manager.load({});
    core::BackgroundSaver saver(manager);
    core::PlantList plantes;
    plantes.emplace_back(core::GridPos{1, 2});
    Mapping data;
    data.emplace_back("plantes", plantes.view());
    saver.save(data);
    EXPECT_TRUE(saver.wait());

    const std::string theirs = "{\n    \"plantes\": [], \"theirs\": 1\n}";
    support::write_file(manager.filepath, theirs);
    saver.save(data);
    EXPECT_FALSE(saver.wait());
    saver.save(data);
    EXPECT_FALSE(saver.finish()) << "a later save to the copy is still not where the next start reads";
    EXPECT_EQ(read_file(manager.filepath), theirs);
    ASSERT_TRUE(manager.conflict_copy());
    EXPECT_NE(read_file(*manager.conflict_copy()), theirs);
}

// Signals sent to the game must wake the thread that runs its frame loop: the saver thread
// never takes one, whatever the mask of the thread that started it.
TEST(BackgroundSaver, TheSaverThreadTakesNoSignal) {
    support::ScratchDir dir;
    core::SaveManager manager(dir / "data/historique.json");
    core::internal::write_options(manager).sync = false;
    core::BackgroundSaver saver(manager);
    Mapping data;
    data.emplace_back("score_eco", Value(100.0));
    saver.save(data);
    ASSERT_TRUE(saver.wait());  // the thread lives on until finish()

    const std::string self = std::to_string(::gettid());
    std::vector<std::string> masks;  // the blocked signals of every other thread
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        const std::string status = read_file(task.path() / "status");
        const std::size_t at = status.find("SigBlk:");
        ASSERT_NE(at, std::string::npos);
        masks.push_back(status.substr(at + 7, status.find('\n', at) - at - 7));
    }
    ASSERT_EQ(masks.size(), 1u) << "one saver thread";
    const unsigned long long mask = std::stoull(masks[0], nullptr, 16);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_TRUE(mask >> (signal - 1) & 1) << "signal " << signal << " is not blocked: " << masks[0];
    EXPECT_TRUE(saver.finish());
}

// A process killed at any moment of its saves leaves a whole farm: the old one or a newer one,
// never a file that fails to load or is not what saving its own content again would write.
TEST(BackgroundSaver, AKillAtAnyMomentLeavesAWholeFarm) {
    support::ScratchDir dir;
    const fs::path path = dir / "data/historique.json";
    std::mt19937 random(7);
    std::size_t last_seen = 0;
    for (int round = 0; round < 15; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            core::SaveManager manager(path);
            core::Mapping loaded;
            try {
                loaded = manager.load({{"plantes", core::PlantList{}}});
            } catch (...) {
                _exit(3);
            }
            core::PlantList plantes = std::any_cast<core::PlantList>(std::move(loaded[0].second));
            core::BackgroundSaver saver(manager);
            for (int i = 0;; ++i) {
                for (int k = 0; k < 500; ++k) plantes.emplace_back(core::GridPos{i % 12, k % 12});
                Mapping data;
                data.emplace_back("plantes", plantes.view());
                saver.save(data);
                if (i % 3 == 0) saver.wait();
            }
        }
        ::usleep(static_cast<useconds_t>(random() % 60000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not load the farm it left: " << status;
        if (!fs::exists(path)) continue;

        core::SaveManager check(path);
        const Mapping loaded = check.load({{"plantes", core::PlantList{}}});
        const auto& plants = std::any_cast<const core::PlantList&>(loaded[0].second);
        EXPECT_GE(plants.size(), last_seen);  // never older than what was there before
        last_seen = plants.size();
        core::SaveManager again(dir / "again/historique.json");
        core::internal::write_options(again).sync = false;
        again.save(loaded);
        EXPECT_EQ(read_file(again.filepath), read_file(path));
    }
}

}  // namespace

namespace {

// What a save's failure leaves in the window's title: the cause in a few words, until a save
// lands; memory that runs out in the middle of a save is one more such cause, never an abort.
TEST(BackgroundSaver, TheTroubleOfTheLastSaveIsKeptInAFewWordsUntilASaveLands) {
    support::ScratchDir dir;
    core::SaveManager manager(dir / "data/historique.json");
    core::internal::write_options(manager).sync = false;
    bool out_of_memory = false;
    manager.register_codec(
        "score_eco",
        [&](const std::any&) -> Value {
            if (out_of_memory) throw std::bad_alloc();
            return Value(100.0);
        },
        [](const Value& v) -> std::any { return v; });
    core::BackgroundSaver saver(manager);
    Mapping data;
    data.emplace_back("score_eco", Value(100.0));
    const struct {
        const char* name;
        std::optional<core::internal::WriteFault> fault;
        bool out_of_memory;
        std::string trouble;
    } cases[] = {
        {"no room", core::internal::WriteFault{core::internal::WriteStep::write, ENOSPC}, false, "No space left on device"},
        {"landed", std::nullopt, false, ""},
        {"no memory", std::nullopt, true, "not enough memory"},
        {"not on disk", core::internal::WriteFault{core::internal::WriteStep::sync_directory, EIO}, false, "it may not be on disk yet"},
        {"landed again", std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::internal::write_options(manager).fault = c.fault;
        core::internal::write_options(manager).sync = c.fault && c.fault->step == core::internal::WriteStep::sync_directory;
        out_of_memory = c.out_of_memory;
        saver.save(data);
        EXPECT_EQ(saver.wait(), c.trouble.empty());
        EXPECT_EQ(saver.trouble(), c.trouble);
        const std::vector<std::string> failures = saver.take_failures();
        EXPECT_EQ(failures.size(), c.trouble.empty() ? 0u : 1u);
        if (c.out_of_memory && !failures.empty()) {
            EXPECT_EQ(failures[0], manager.filepath.string() + ": cannot save: not enough memory; the file keeps "
                                                              "what was saved last");
        }
    }
}

}  // namespace

namespace {

// A system that keeps a file some time after it is in place, and answers from a thread of its
// own (as a web page's storage answers later): each save's file waits there until the test lets
// it be kept, or refuses it.
class KeptLater {
public:
    explicit KeptLater(core::SaveManager& manager) {
        manager.after_save = [this](const fs::path&, std::function<void(const std::string&)> kept) {
            std::lock_guard lock(_mutex);
            _waiting.push_back(std::move(kept));
            _changed.notify_all();
        };
    }
    ~KeptLater() {
        for (std::thread& answer : _answers) answer.join();
    }

    // Waits for a file to be waiting, then answers it from another thread.
    void answer(std::string why_not) {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return !_waiting.empty(); });
        std::function<void(const std::string&)> kept = std::move(_waiting.front());
        _waiting.erase(_waiting.begin());
        _answers.emplace_back([kept = std::move(kept), why_not = std::move(why_not)] { kept(why_not); });
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::function<void(const std::string&)>> _waiting;
    std::vector<std::thread> _answers;
};

}  // namespace

// A save counts once its file is kept: wait() waits for that, and a file the system did not keep
// is that save's failure, in the title's few words and in the failures, whatever the write did.
TEST(BackgroundSaver, ASaveCountsOnceTheSystemHasKeptItsFile) {
    support::ScratchDir dir;
    core::SaveManager manager(dir / "data/historique.json");
    core::internal::write_options(manager).sync = false;
    KeptLater system(manager);
    core::BackgroundSaver saver(manager);
    Mapping data;
    data.emplace_back("score_eco", Value(100.0));

    saver.save(data);
    system.answer("the browser did not keep the save: QuotaExceededError: The quota has been exceeded.");
    EXPECT_FALSE(saver.wait());
    EXPECT_EQ(saver.trouble(), "The quota has been exceeded.");
    EXPECT_EQ(saver.take_failures(),
              std::vector<std::string>{manager.filepath.string() +
                                       ": the browser did not keep the save: QuotaExceededError: The quota has been "
                                       "exceeded."});
    EXPECT_EQ(read_file(manager.filepath), "{\n    \"score_eco\": 100.0\n}") << "the file itself is in place";

    saver.save(data);
    system.answer("");
    EXPECT_TRUE(saver.wait());
    EXPECT_EQ(saver.trouble(), "");
    EXPECT_TRUE(saver.take_failures().empty());

    // The plain save of a manager, with no one waiting to hear, keeps nothing waiting either.
    manager.save(data);
    system.answer("");
    EXPECT_TRUE(saver.finish());
}
