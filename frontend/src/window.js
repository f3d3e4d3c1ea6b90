// The shell's window interface: the main window's size and position, sent to the shell in
// logical pixels. Takes the size and position values of dpi.js; it does not import that module,
// so that the two stay separate files.

function bridge() {
  const shell = globalThis.__vtShell;
  if (!shell) throw new Error('the desktop shell is not present');
  return shell;
}

function logical(value) {
  return value.type === 'Physical' ? value.toLogical(window.devicePixelRatio || 1) : value;
}

export function currentWindow() {
  return {
    setSize(size) {
      const { width, height } = logical(size);
      return bridge().setWindowSize(width, height);
    },
    setPosition(position) {
      const { x, y } = logical(position);
      return bridge().setWindowPosition(x, y);
    },
  };
}
