// @vitest-environment happy-dom
import { act, cleanup, render, screen, waitFor } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { queryClient } from "../../src/app/queries";
import { useAction, useQuery } from "../../src/kit";

afterEach(() => {
  cleanup();
  queryClient.clear();
});

describe("useQuery", () => {
  it("fetches once for every screen that reads the key, and keeps the answer", async () => {
    let fetches = 0;
    const fetch = () => Promise.resolve(`answer ${++fetches}`);
    function Reader() {
      const { data } = useQuery({ key: ["test", "shared"], fetch });
      return <p>{data ?? "…"}</p>;
    }
    const { unmount } = render(
      <>
        <Reader />
        <Reader />
      </>,
    );
    await waitFor(() => expect(screen.getAllByText("answer 1")).toHaveLength(2));
    unmount();
    render(<Reader />);
    expect(screen.getByText("answer 1")).toBeTruthy();
    expect(fetches).toBe(1);
  });

  it("a failure is not retried and leaves no data", async () => {
    let fetches = 0;
    function Reader() {
      const result = useQuery({ key: ["test", "fails"], fetch: () => Promise.reject(new Error(`no ${++fetches}`)) });
      return <p>{result.isError ? "failed" : (result.data ?? "…")}</p>;
    }
    render(<Reader />);
    await waitFor(() => expect(screen.getByText("failed")).toBeTruthy());
    expect(fetches).toBe(1);
  });
});

describe("useAction", () => {
  it("keeps the last attempt's error or success, clearing the error when one starts", async () => {
    let fail = true;
    let run: () => Promise<void> = async () => {};
    function Act() {
      const action = useAction(() => (fail ? Promise.reject({ code: "core.io", message: "m" }) : Promise.resolve()));
      run = action.run;
      return <p>{action.error?.code ?? (action.succeeded ? "ok" : "-")}</p>;
    }
    render(<Act />);
    await act(() => run());
    expect(screen.getByText("core.io")).toBeTruthy();
    fail = false;
    await act(() => run());
    expect(screen.getByText("ok")).toBeTruthy();
  });
});
