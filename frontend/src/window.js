// The shell's window interface: the main window's size and position, sent to the shell in
// logical pixels through the window operations of the shell's transport (core-bridge.js), which
// the caller hands in. Takes the size and position values of dpi.js; it imports neither module,
// so that each stays a file of its own.

function logical(value) {
  return value.type === 'Physical' ? value.toLogical(window.devicePixelRatio || 1) : value;
}

export function currentWindow(shell) {
  return {
    setSize(size) {
      const { width, height } = logical(size);
      return shell.setWindowSize(width, height);
    },
    setPosition(position) {
      const { x, y } = logical(position);
      return shell.setWindowPosition(x, y);
    },
  };
}
