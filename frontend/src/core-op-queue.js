// One analysis operation (analyse, re-analyse, open from the library) at a time: the events of a
// run carry no run identity, so two runs at once would each hear the other's events. Front tasks
// (the manuscript the user is looking at) wait at the head, background tasks at the tail; a
// running task is never interrupted, and there is no time-out.

export function createCoreOpQueue({ log = console } = {}) {
  const waiting = [];
  let running = false;

  function startNext() {
    if (running || waiting.length === 0) return;
    running = true;
    waiting.shift()();
  }

  // start(hooks) begins the operation and reports its end through hooks.onDone or hooks.onError.
  function runCoreOp(start, hooks = {}, { front = false } = {}) {
    return new Promise((resolve) => {
      const task = () => {
        let finished = false;
        const finish = () => {
          if (finished) return;
          finished = true;
          running = false;
          resolve();
          startNext();
        };
        const ending = (name) => (...args) => {
          if (finished) return;
          try {
            hooks[name]?.(...args);
          } catch (error) {
            log.error('core-op handler failed', error);
          }
          finish();
        };
        const failedToStart = (error) => {
          if (finished) return;
          log.error('core-op failed to start', error);
          finish();
        };
        try {
          // An async start that rejects has not reported through the hooks either.
          Promise.resolve(start({ ...hooks, onDone: ending('onDone'), onError: ending('onError') })).catch(failedToStart);
        } catch (error) {
          failedToStart(error);
        }
      };
      if (front) waiting.unshift(task);
      else waiting.push(task);
      startNext();
    });
  }

  return { runCoreOp };
}
