try { RequireScript("cycle_c"); } catch (e) { cycleError <- e; }
