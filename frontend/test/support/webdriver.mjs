// A raw WebDriver client for the real window: WebKitWebDriver drives `vantorel-local --automation`.
// Every request has a client time-out, since a session request against an application that does
// not allow automation never answers.
import { spawn } from 'node:child_process';
import net from 'node:net';

const REQUEST_TIMEOUT_MS = 20000;

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function request(url, method = 'GET', body = undefined) {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`WebDriver ${method} ${url}: ${answer.value?.error}: ${answer.value?.message}`);
  return answer.value;
}

export async function startDriver() {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { stdio: ['ignore', 'ignore', 'inherit'] });
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10000;
  for (;;) {
    try {
      await request(`${base}/status`);
      break;
    } catch (error) {
      if (Date.now() > deadline) {
        child.kill();
        throw new Error(`WebKitWebDriver did not start: ${error.message}`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  return {
    async session(browserName, binary, args) {
      const value = await request(`${base}/session`, 'POST', {
        capabilities: {
          alwaysMatch: { browserName, 'webkitgtk:browserOptions': { binary, args } },
        },
      });
      return new Session(`${base}/session/${value.sessionId}`);
    },
    stop() {
      child.kill();
    },
  };
}

class Session {
  constructor(url) {
    this.url = url;
  }

  // Runs a function body in the page; its arguments arrive as `arguments`.
  execute(script, args = []) {
    return request(`${this.url}/execute/sync`, 'POST', { script, args });
  }

  // Runs an async function body; it resolves by calling the last argument.
  executeAsync(script, args = []) {
    return request(`${this.url}/execute/async`, 'POST', { script, args });
  }

  async waitFor(expression, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    while (!(await this.execute(`return Boolean(${expression});`))) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  windowRect() {
    return request(`${this.url}/window/rect`);
  }

  close() {
    return request(this.url, 'DELETE').catch(() => {});
  }
}
