// Resident memory of the application (the window's own process, not its web process) around one
// long run in the real window: idle with the engine ready, the peak during the run, and ten
// seconds after the run ended. Needs a display and VT_BUILD_DIR:
//   VT_BUILD_DIR=build xvfb-run -a node bench/window_memory.mjs manuscript.pdf
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { openRealWindow } from '../frontend/test/support/real-window.mjs';

const pdf = process.argv[2];
const binary = path.resolve(process.env.VT_BUILD_DIR ?? '', 'vantorel-local');

async function applicationPids() {
  const pids = [];
  for (const pid of await readdir('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    const cmdline = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    if (cmdline.split('\0')[0] === binary) pids.push(pid);
  }
  return pids;
}

const residentMb = async (pid) => {
  const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
  return Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0) / 1024;
};

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

const before = new Set(await applicationPids());
const win = await openRealWindow();
try {
  await win.waitFor(() => window.__vtShell.views.setup.isReady(), { what: 'the engine set-up' });
  const [pid] = (await applicationPids()).filter((p) => !before.has(p));
  await sleep(3000);
  const idle = await residentMb(pid);
  let peak = idle;
  let running = true;
  const sampling = (async () => {
    while (running) {
      peak = Math.max(peak, await residentMb(pid));
      await sleep(100);
    }
  })();
  const key = await win.openPdf(pdf);
  const started = Date.now();
  await win.waitFor((k) => window.__vtShell.state.analysingKey === null && window.__vtShell.library.getRecord(k) !== null,
    { args: [key], what: 'the run to end', timeout: 600_000 });
  const runMs = Date.now() - started;
  await sleep(10_000);
  running = false;
  await sampling;
  const after = await residentMb(pid);
  console.log(JSON.stringify({ pdf: path.basename(pdf), runMs, idleMb: Math.round(idle), peakMb: Math.round(peak), after10sMb: Math.round(after) }));
} finally {
  await win.close();
}
