RequireScript("cycle_b");
