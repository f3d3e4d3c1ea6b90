// The content-security policy sent with the boot page, and the digests of its inline scripts.
import { createHash } from 'node:crypto';

const DIRECTIVES = [
  ['default-src', ["'self'"]],
  ['script-src', ["'self'"]],
  ['style-src', ["'self'", "'unsafe-inline'"]],
  ['img-src', ["'self'", 'data:', 'blob:', 'vtpage:']],
  ['font-src', ["'self'", 'data:']],
  ['connect-src', ["'self'"]],
  ['object-src', ["'none'"]],
  ['base-uri', ["'none'"]],
  ['frame-src', ["'none'"]],
  ['form-action', ["'none'"]],
];

export function scriptDigest(text) {
  return `sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}`;
}

export function contentSecurityPolicy(scriptDigests) {
  return DIRECTIVES.map(([name, sources]) => {
    const extra = name === 'script-src' ? scriptDigests.map((d) => `'${d}'`) : [];
    return [name, ...sources, ...extra].join(' ');
  }).join('; ');
}
