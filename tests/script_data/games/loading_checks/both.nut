whichRan <- "nut";
