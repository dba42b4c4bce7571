RequireScript("cycle_a");
