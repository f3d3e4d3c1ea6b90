// The core services wired as the page's start-up wires them, outside the shell (so over the mock
// core), for the browser tests: window.vtCore.
import { createCoreAdapter } from '../../src/core-adapter.js';
import { shellBridge } from '../../src/core-bridge.js';
import { createCoreOpQueue } from '../../src/core-op-queue.js';
import { createLibraryStore } from '../../src/library-store.js';
import { runHistory } from '../../src/run-history.js';
import { createRunRecorder } from '../../src/run-recorder.js';

const core = createCoreAdapter();
const queue = createCoreOpQueue();
const library = createLibraryStore({ shell: shellBridge() });
const recorder = createRunRecorder({ saveAnalysis: library.putRecord, runCoreOp: queue.runCoreOp });

window.vtCore = { core, queue, library, recorder, runHistory };
