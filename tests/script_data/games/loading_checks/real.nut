realRan <- "nut";
