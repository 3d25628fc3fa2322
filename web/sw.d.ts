// sw.d.ts - for the checker alone (scripts/test-form, which checks a copy
// of sw.js.in with its placeholders filled): the worker's global scope is a
// service worker's, whose members and events TypeScript's worker library
// leaves out.
interface WorkerGlobalScope {
  readonly registration: ServiceWorkerRegistration;
  readonly clients: Clients;
}
interface WorkerGlobalScopeEventMap {
  install: ExtendableEvent;
  activate: ExtendableEvent;
  fetch: FetchEvent;
}
