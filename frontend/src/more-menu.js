// The rail's More menu. Until the rail is built it only keeps the interface its callers use.
export function createMoreMenu() {
  return { syncActive() {}, close() {} };
}
