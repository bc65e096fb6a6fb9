# filled by its area
