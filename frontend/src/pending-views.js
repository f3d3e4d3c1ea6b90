// Stand-ins for the views the shell wires but that are not built yet: each factory takes the
// services its view will take and answers with the view's method names, doing as little as lets
// the shell run. Each is replaced by its own module.
const noop = () => {};

export function createDevTools() {
  return { openChecksMenu: noop, closeRunSummary: noop };
}
