libRuns <- ("libRuns" in getroottable() ? libRuns : 0) + 1;
