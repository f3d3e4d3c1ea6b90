// A stand-in for the shell's transport (core-bridge.js) that logs every call in order and lets a
// test emit events and deliver channel messages.
export function fakeTransport(answer = () => null) {
  const log = [];
  const listeners = new Map();
  const channels = [];
  return {
    log,
    channels,
    async invoke(command, args) {
      log.push(['invoke', command, args]);
      return answer(command, args);
    },
    async listen(event, fn) {
      log.push(['listen', event]);
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(fn);
      return () => {
        log.push(['unlisten', event]);
        listeners.get(event).delete(fn);
      };
    },
    channel(onmessage) {
      const channel = { onmessage };
      channels.push(channel);
      return channel;
    },
    emit(event, payload) {
      for (const fn of [...(listeners.get(event) ?? [])]) fn(payload);
    },
    listening: () => [...listeners].filter(([, set]) => set.size > 0).map(([event]) => event),
  };
}

// Lets pending promise callbacks run.
export const settle = () => new Promise((resolve) => setImmediate(resolve));
