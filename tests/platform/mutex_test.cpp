#include "platform/system/mutex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Whether another thread can take the lock right now.
bool OtherThreadCanTake(const std::function<bool()>& tryLock, const std::function<void()>& unlock)
{
    bool taken = false;
    std::thread other([&] {
        taken = tryLock();
        if (taken) unlock();
    });
    other.join();
    return taken;
}

// Eight threads bump a plain counter under the lock; any lost update shows.
int64_t CountUnderLock(const std::function<void()>& lock, const std::function<void()>& unlock)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock();
                counter = counter + 1;
                unlock();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    return counter;
}

constinit LightMutex s_staticLock;

}  // namespace

TEST(MutexTest, IsRecursiveAndExcludesOtherThreadsUntilFullyUnlocked)
{
    Mutex mutex{};
    ASSERT_EQ(Mutex_Create(&mutex, "TestMutex"), &mutex);
    auto tryLock = [&] { return Mutex_TryLock(&mutex); };
    auto unlock = [&] { Mutex_Unlock(&mutex); };

    EXPECT_TRUE(Mutex_Lock(&mutex));
    EXPECT_TRUE(Mutex_Lock(&mutex));  // the same thread again: no deadlock
    EXPECT_FALSE(OtherThreadCanTake(tryLock, unlock));
    Mutex_Unlock(&mutex);
    EXPECT_FALSE(OtherThreadCanTake(tryLock, unlock)) << "one unlock per lock";
    Mutex_Unlock(&mutex);
    EXPECT_TRUE(OtherThreadCanTake(tryLock, unlock));

    Mutex_Destroy(&mutex);
    EXPECT_EQ(mutex.m_section, nullptr);
    Mutex_Destroy(&mutex);  // a second destroy is harmless
}

TEST(MutexTest, InitWorksOnARecordInsideAnotherObject)
{
    struct Owner {
        int before = 1;
        Mutex lock{};
        int after = 2;
    } owner;
    Mutex_Init(&owner.lock, "OwnerMutex");
    {
        MutexGuard guard(&owner.lock);
        EXPECT_TRUE(Mutex_TryLock(&owner.lock));
        Mutex_Unlock(&owner.lock);
    }
    EXPECT_TRUE(OtherThreadCanTake([&] { return Mutex_TryLock(&owner.lock); }, [&] { Mutex_Unlock(&owner.lock); }));
    Mutex_Destroy(&owner.lock);
    EXPECT_EQ(owner.before, 1);
    EXPECT_EQ(owner.after, 2);
}

TEST(MutexTest, SerialisesEightThreads)
{
    Mutex mutex{};
    Mutex_Create(&mutex, "CounterMutex");
    EXPECT_EQ(CountUnderLock([&] { Mutex_Lock(&mutex); }, [&] { Mutex_Unlock(&mutex); }), 8 * 20000);
    Mutex_Destroy(&mutex);
}

TEST(MutexDeathTest, UsingAMutexThatWasNeverCreatedStopsWithAMessage)
{
    Mutex mutex{};
    EXPECT_DEATH(Mutex_Lock(&mutex), "Mutex_Lock: the mutex was never created");
}

TEST(LightMutexTest, ZeroFilledMemoryIsAnUnlockedLock)
{
    alignas(LightMutex) unsigned char storage[sizeof(LightMutex)];
    std::memset(storage, 0, sizeof storage);
    auto* heapLike = reinterpret_cast<LightMutex*>(storage);

    for (LightMutex* lock : {heapLike, &s_staticLock}) {
        ASSERT_TRUE(LightMutex_TryLock(lock));
        EXPECT_FALSE(LightMutex_TryLock(lock)) << "not recursive";
        EXPECT_FALSE(OtherThreadCanTake([&] { return LightMutex_TryLock(lock); }, [&] { LightMutex_Unlock(lock); }));
        LightMutex_Unlock(lock);
        EXPECT_TRUE(OtherThreadCanTake([&] { return LightMutex_TryLock(lock); }, [&] { LightMutex_Unlock(lock); }));
    }
}

TEST(LightMutexTest, GuardHoldsTheLockForItsScope)
{
    LightMutex lock;
    LightMutex_Init(&lock);
    {
        LightMutexGuard guard(&lock);
        EXPECT_FALSE(LightMutex_TryLock(&lock));
    }
    EXPECT_TRUE(LightMutex_TryLock(&lock));
    LightMutex_Unlock(&lock);
}

TEST(LightMutexTest, SerialisesEightThreads)
{
    LightMutex lock;
    EXPECT_EQ(CountUnderLock([&] { LightMutex_Lock(&lock); }, [&] { LightMutex_Unlock(&lock); }), 8 * 20000);
    EXPECT_TRUE(LightMutex_TryLock(&lock)) << "left unlocked with no waiter state behind";
    LightMutex_Unlock(&lock);
}

TEST(LightMutexDeathTest, ReleasingALockThatIsNotHeldStopsTheProcess)
{
    LightMutex lock;
    EXPECT_DEATH(LightMutex_Unlock(&lock), "LightMutex_Unlock: the lock was not held");
}
