import { configDefaults, defineConfig } from "vitest/config";

// JSX comes from tsconfig.json ("jsxImportSource": "preact"), which vitest reads.
export default defineConfig({
  // The root's node_modules, not a new one beside the page's sources.
  cacheDir: "../../../node_modules/.vite",
  test: {
    include: ["tests/**/*.test.{ts,tsx}"],
    // The page in a browser has its own configuration (vitest.page.config.mts).
    exclude: [...configDefaults.exclude, "tests/page/**"],
    benchmark: { include: ["tests/**/*.bench.ts"] },
    environment: "node",
    // Some tests load the page's modules afresh, which takes seconds on a
    // loaded machine; their clocks are fake, so time limits only catch hangs.
    testTimeout: 30_000,
    watch: false,
  },
});
