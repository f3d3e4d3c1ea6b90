// The one module that touches the desktop shell's page bridge (window.vtBridge, injected by the
// shell before the page loads). Everything else reaches the shell through the transport this
// returns: commands, analysis events, callback channels and the window's size and position.
// Without the bridge the page is not inside the shell, and the caller picks the mock core.

export function shellBridge(scope = globalThis) {
  const raw = scope.vtBridge;
  return raw && typeof raw.invoke === 'function' ? transportOver(raw) : null;
}

function transportOver(raw) {
  return {
    // Byte arrays go as Uint8Array: the bridge uploads them in parts instead of as JSON.
    invoke: (command, args = {}) => raw.invoke(command, args),
    // Calls fn with each event's payload; resolves to the function that ends the subscription.
    async listen(event, fn) {
      const handler = (message) => fn(message?.payload);
      const unlisten = await raw.listen(event, handler);
      return typeof unlisten === 'function' ? unlisten : () => raw.unlisten(event, handler);
    },
    channel: (onmessage) => new raw.Channel(onmessage),
    setWindowSize: (width, height) => windowCall(raw, 'setWindowSize', width, height),
    setWindowPosition: (x, y) => windowCall(raw, 'setWindowPosition', x, y),
  };
}

// The shell's window operations, in logical pixels; a shell without them refuses, and the
// caller keeps the window where it is.
async function windowCall(raw, operation, a, b) {
  if (typeof raw[operation] !== 'function') throw new Error(`the desktop shell offers no ${operation}`);
  return raw[operation](a, b);
}
