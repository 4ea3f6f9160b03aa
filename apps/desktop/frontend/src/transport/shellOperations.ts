// The shell's own operations, as commands of the transport's `invoke`.
import type { Transport } from "../invoke";

export function shellOperations(invoke: Transport["invoke"]): Pick<Transport, "platform" | "closeWindow"> {
  return {
    platform: async () => {
      const name = await invoke("shell:platform", {});
      return typeof name === "string" && name !== "" ? name : "macos";
    },
    closeWindow: async () => {
      await invoke("shell:close", {});
    },
  };
}
