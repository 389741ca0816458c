#include "platform/foundation/dispatch_queue.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"

namespace platform {
namespace {

// Global queues add workers while every worker is busy, up to this many (threads).
constexpr std::size_t kMaxGlobalWorkers = 64;

int niceValue(QualityOfService qos) {
  switch (qos) {
    case QualityOfService::utility:
      return 5;
    case QualityOfService::background:
      return 10;
    default:
      return 0;
  }
}

const char* globalLabel(QualityOfService qos) {
  switch (qos) {
    case QualityOfService::userInteractive:
      return "global.userInteractive";
    case QualityOfService::userInitiated:
      return "global.userInitiated";
    case QualityOfService::defaultQoS:
      return "global.default";
    case QualityOfService::utility:
      return "global.utility";
    case QualityOfService::background:
      return "global.background";
  }
  return "global";
}

}  // namespace

// The workers of one queue. Invariant: tasks.size() > idle only while a spawn is due, so every
// queued task has a worker that will take it.
struct DispatchQueue::Pool {
  // What becomes of the tasks still queued when the queue is destroyed.
  enum class OnClose : bool { drop, drain };

  Pool(std::string label, QualityOfService qos, std::size_t maxThreads, OnClose onClose)
      : label(std::move(label)), qos(qos), maxThreads(maxThreads), onClose(onClose) {}

  const std::string label;
  const QualityOfService qos;
  const std::size_t maxThreads;
  const OnClose onClose;

  std::mutex mutex;  // guards every field below
  std::condition_variable wake;
  std::deque<Task> tasks;
  std::size_t idle = 0;  // workers waiting for a task
  bool closing = false;
  std::vector<std::thread> threads;

  static thread_local const Pool* current;  // the pool the calling worker belongs to

  static void work(std::shared_ptr<Pool> pool) {
    detail::configureWorkerThread(pool->label, pool->qos);
    current = pool.get();
    std::unique_lock lock(pool->mutex);  // guards tasks, idle, closing
    while (true) {
      ++pool->idle;
      pool->wake.wait(lock, [&] { return pool->closing || !pool->tasks.empty(); });
      --pool->idle;
      if (pool->tasks.empty() || (pool->closing && pool->onClose == OnClose::drop)) return;
      Task task = std::move(pool->tasks.front());
      pool->tasks.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // its captures die unlocked
      lock.lock();
    }
  }

  void submit(Task task, const std::shared_ptr<Pool>& self) {
    bool wakeIdle = false;
    {
      std::lock_guard lock(mutex);  // guards tasks, idle, threads, closing
      if (closing) return;          // only a block of a queue being destroyed can get here
      tasks.push_back(std::move(task));
      if (tasks.size() > idle && threads.size() < maxThreads) {
        threads.emplace_back(&Pool::work, self);
      }
      // A worker that is not waiting looks at the tasks before it waits again: only a waiting
      // one needs the (system call) wake-up.
      wakeIdle = idle > 0;
    }
    if (wakeIdle) wake.notify_one();
  }

  void close() {
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex);  // guards closing, threads
      closing = true;
      workers.swap(threads);
    }
    wake.notify_all();
    for (auto& worker : workers) {
      // A queue dropped by its own block cannot wait for itself; its worker ends on its own.
      if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
      } else {
        worker.join();
      }
    }
  }
};

thread_local const DispatchQueue::Pool* DispatchQueue::Pool::current = nullptr;

void detail::configureWorkerThread(const std::string& name, QualityOfService qos) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  if (const int nice = niceValue(qos); nice != 0) {
    // Lowering one's own priority needs no privilege; a failure only costs fairness.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
  }
}

DispatchQueue::DispatchQueue(Passkey, Kind kind, std::string label, QualityOfService qos)
    : kind_(kind), label_(std::move(label)), qos_(qos) {
  if (kind_ == Kind::global) {
    pool_ = std::make_shared<Pool>(label_, qos_, kMaxGlobalWorkers, Pool::OnClose::drop);
  }
  if (kind_ == Kind::serial) pool_ = std::make_shared<Pool>(label_, qos_, 1, Pool::OnClose::drain);
}

DispatchQueue::~DispatchQueue() {
  if (pool_) pool_->close();
}

DispatchQueue& DispatchQueue::main() {
  static DispatchQueue queue(Passkey{}, Kind::main, "main", QualityOfService::userInteractive);
  return queue;
}

template <QualityOfService qos>
DispatchQueue& DispatchQueue::globalFor() {
  static DispatchQueue queue(Passkey{}, Kind::global, globalLabel(qos), qos);
  return queue;
}

DispatchQueue& DispatchQueue::global(QualityOfService qos) {
  // One per quality of service, each made on first use.
  switch (qos) {
    case QualityOfService::userInteractive:
      return globalFor<QualityOfService::userInteractive>();
    case QualityOfService::userInitiated:
      return globalFor<QualityOfService::userInitiated>();
    case QualityOfService::defaultQoS:
      return globalFor<QualityOfService::defaultQoS>();
    case QualityOfService::utility:
      return globalFor<QualityOfService::utility>();
    case QualityOfService::background:
      return globalFor<QualityOfService::background>();
  }
  fatalError("DispatchQueue::global: unknown quality of service");
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label, QualityOfService qos) {
  return std::make_shared<DispatchQueue>(Passkey{}, Kind::serial, std::move(label), qos);
}

void DispatchQueue::async(Task task) {
  if (kind_ == Kind::main) {
    RunLoop::main().post(std::move(task));
  } else {
    auto pool = pool_;  // the pool outlives this call even if a block drops the queue meanwhile
    pool->submit(std::move(task), pool);
  }
}

void DispatchQueue::asyncAfter(TimeInterval seconds, Task task) {
  if (kind_ == Kind::main) {
    RunLoop::main().asyncAfter(seconds, std::move(task));
  } else if (kind_ == Kind::serial) {
    RunLoop::main().asyncAfter(seconds, [queue = weak_from_this(), task = std::move(task)] {
      if (auto alive = queue.lock()) alive->async(task);
    });
  } else {  // global queues live as long as the program
    RunLoop::main().asyncAfter(seconds, [this, task = std::move(task)] { async(task); });
  }
}

bool DispatchQueue::isCurrent() const {
  if (kind_ == Kind::main) return isMainThread();
  return Pool::current == pool_.get();
}

void DispatchQueue::sync(Task task) {
  if (kind_ != Kind::global && isCurrent()) {
    fatalError("DispatchQueue::sync on the queue the caller runs on waits for itself: " + label_);
  }
  std::promise<void> done;
  auto finished = done.get_future();
  async([&task, &done] {
    try {
      task();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  finished.get();
}

}  // namespace platform
