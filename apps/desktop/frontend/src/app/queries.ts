// The page's one query-cache client, with default settings.
import { QueryClient } from "@tanstack/query-core";

export const queryClient = new QueryClient();
