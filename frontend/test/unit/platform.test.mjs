import assert from 'node:assert/strict';
import { test } from 'node:test';
import { isMac, keyLabel, platformText } from '../../src/platform.js';

test('the platform comes from the navigator, its client hints first', () => {
  const cases = [
    [{ platform: 'MacIntel' }, true],
    [{ platform: 'iPad' }, true],
    [{ userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15' }, true],
    [{ platform: 'Linux x86_64', userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' }, false],
    [{ userAgentData: { platform: 'macOS' }, platform: 'Linux x86_64' }, true],
    [{ userAgentData: { platform: 'Linux' }, platform: 'MacIntel' }, false],
    [{ platform: 'Win32' }, false],
    [undefined, false],
  ];
  for (const [nav, mac] of cases) assert.equal(isMac(nav ?? {}), mac, JSON.stringify(nav));
});

test('elsewhere the Mac becomes this computer and its modifier keys are spelt out', () => {
  const cases = [
    ['Everything happens on this Mac; nothing is uploaded.', 'Everything happens on this computer; nothing is uploaded.'],
    ['The AI model uses about 8 GB of this Mac’s 16 GB', 'The AI model uses about 8 GB of this computer’s 16 GB'],
    ['This Mac keeps it; nothing leaves the Mac.', 'This computer keeps it; nothing leaves the computer.'],
    ['Find in document (⌘F)', 'Find in document (Ctrl+F)'],
    ['⌘= or ⌘+, ⌘− and ⌘0; ⌥⇧K', 'Ctrl+= or Ctrl++, Ctrl+− and Ctrl+0; Alt+Shift+K'],
    ['Macmillan, a Mac user, MacIntosh', 'Macmillan, a Mac user, MacIntosh'],
  ];
  for (const [mac, other] of cases) {
    assert.equal(platformText(mac, false), other);
    assert.equal(platformText(mac, true), mac);
  }
  assert.deepEqual([keyLabel('5', false), keyLabel('5', true)], ['Ctrl+5', '⌘5']);
});
