import { defineConfig } from "vitest/config";

// The page in Chromium against dvx-test-host (tests/page): each test starts
// its own host and browser pages, so a test takes seconds, not milliseconds.
export default defineConfig({
  cacheDir: "../../../node_modules/.vite",
  test: {
    include: ["tests/page/**/*.test.ts"],
    environment: "node",
    watch: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
